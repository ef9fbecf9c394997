# SPDX-License-Identifier: MIT
# The API reference (target docs): Doxygen on the public headers, warnings as errors, into
# BUILD/docs/html. It is not part of the default build; scripts/test.sh builds it. A project that
# adds Quindle as a subdirectory keeps the name docs for its own.
if(NOT PROJECT_IS_TOP_LEVEL)
  quindle_part(NAME "API reference (target docs)" OFF "Quindle is not the top-level project")
  return()
endif()
find_program(QUINDLE_DOXYGEN doxygen)
if(NOT QUINDLE_DOXYGEN)
  quindle_part(NAME "API reference (target docs)" MISSING "needs doxygen (Debian: doxygen)")
  return()
endif()
set(QUINDLE_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${QUINDLE_DOCS_DIR}/Doxyfile @ONLY)
add_custom_target(docs
  COMMAND ${QUINDLE_DOXYGEN} ${QUINDLE_DOCS_DIR}/Doxyfile
  WORKING_DIRECTORY ${QUINDLE_DOCS_DIR}
  COMMENT "Building the API reference in ${QUINDLE_DOCS_DIR}/html"
  VERBATIM)
quindle_part(NAME "API reference (target docs)" BUILT)
