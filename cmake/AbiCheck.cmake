# SPDX-License-Identifier: MIT
# Writes or checks the ABI baseline of one shared library, with libabigail. Run with cmake -P:
#   -DMODE=baseline  abidw's description of LIBRARY written to BASELINE (renewing it on purpose)
#   -DMODE=check     LIBRARY described the same way and compared with BASELINE by abidiff; any
#                    difference, an addition too, fails with abidiff's report
# and -DABIDW=, -DABIDIFF=, -DLIBRARY=, -DBASELINE=, -DSOURCE_DIR=, -DBINARY_DIR=, -DRENEW= (the
# command that renews the baselines, for the message).
cmake_minimum_required(VERSION 3.25)

foreach(var MODE ABIDW LIBRARY BASELINE SOURCE_DIR BINARY_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "AbiCheck.cmake needs ${var}")
  endif()
endforeach()

# The description holds no path of the machine that made it: no locations, no corpus or
# compilation folder, and the source files of the translation units relative to the trees. Qt's
# own types are left out (abi/qt-types.suppr).
function(describe library out)
  execute_process(COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash
      --suppressions ${SOURCE_DIR}/abi/qt-types.suppr --out-file ${out} ${library}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "abidw could not describe ${library} (${rc}):\n${err}")
  endif()
  file(READ ${out} abi)
  string(REPLACE "'${BINARY_DIR}/" "'" abi "${abi}")
  string(REPLACE "'${SOURCE_DIR}/" "'" abi "${abi}")
  file(WRITE ${out} "${abi}")
endfunction()

# The library's description is made in the build tree (named after both files, so that checks
# running at once do not share it); a baseline is replaced only by a whole one.
get_filename_component(name ${BASELINE} NAME)
get_filename_component(library_name ${LIBRARY} NAME)
set(current ${BINARY_DIR}/abi/${library_name}-for-${name})
file(MAKE_DIRECTORY ${BINARY_DIR}/abi)
if(MODE STREQUAL "baseline")
  describe(${LIBRARY} ${current})
  get_filename_component(folder ${BASELINE} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${current} ${BASELINE})
  message(STATUS "Wrote the ABI baseline ${BASELINE}")
elseif(MODE STREQUAL "check")
  if(NOT EXISTS ${BASELINE})
    message(FATAL_ERROR "There is no ABI baseline ${BASELINE}; make it with: ${RENEW}")
  endif()
  describe(${LIBRARY} ${current})
  execute_process(COMMAND ${ABIDIFF} ${BASELINE} ${current} RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
  # abidiff answers 0 for a baseline it could read only in part; what it says on stderr tells.
  if(rc EQUAL 0 AND NOT err STREQUAL "")
    message(FATAL_ERROR "abidiff could not read the ABI baseline ${BASELINE}:\n${err}\n"
      "Renew the baselines with: ${RENEW}")
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The ABI of ${library_name} differs from its baseline ${name} (abidiff ${rc}):\n${report}${err}\n"
      "If the change is meant, renew the baselines with: ${RENEW}")
  endif()
  message(STATUS "The ABI of ${library_name} is its baseline's (${name})")
else()
  message(FATAL_ERROR "Unknown MODE '${MODE}'")
endif()
