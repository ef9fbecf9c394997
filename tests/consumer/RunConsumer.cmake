# Builds and runs the consumer program of app/ against Quindle and compares what it prints with
# app/expected-output.txt. MODE "installed" installs the build tree into a fresh prefix and lets
# the consumer find it with find_package; MODE "subdirectory" lets the consumer add the source
# tree. Run with cmake -P and the variables set by tests/consumer/CMakeLists.txt.
foreach(var MODE WORK_DIR CONSUMER_DIR QUINDLE_SOURCE_DIR QUINDLE_BUILD_DIR GENERATOR CXX_COMPILER BUILD_TYPE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunConsumer.cmake needs ${var}")
  endif()
endforeach()

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${step} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)

set(configure -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
              -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
if(MAKE_PROGRAM)
  list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
if(MODE STREQUAL "installed")
  run("Installing the build tree" ${CMAKE_COMMAND} --install ${QUINDLE_BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})
  # Only the fresh prefix may answer find_package, never the build or source tree.
  list(APPEND configure -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
elseif(MODE STREQUAL "subdirectory")
  list(APPEND configure -DQUINDLE_SOURCE_DIR=${QUINDLE_SOURCE_DIR} -DQUINDLE_SANITIZE=${SANITIZE})
else()
  message(FATAL_ERROR "Unknown MODE '${MODE}'")
endif()

run("Configuring the consumer" ${CMAKE_COMMAND} ${configure})
run("Building the consumer" ${CMAKE_COMMAND} --build ${build} --config ${BUILD_TYPE} --parallel 2)

# The installed programs find the installed libraries by themselves.
if(MODE STREQUAL "installed" AND EXISTS ${prefix}/bin/quindle-view)
  run("Running the installed quindle-view" ${prefix}/bin/quindle-view ${CONSUMER_DIR}/expected-output.txt)
endif()

file(READ ${CONSUMER_DIR}/expected-output.txt expected)
set(programs quindle_consumer)
foreach(optional IN ITEMS quindle_package_consumer quindle_qt_consumer)
  if(EXISTS ${build}/${optional})
    list(APPEND programs ${optional})
  endif()
endforeach()
foreach(program IN LISTS programs)
  run("Running ${program}" ${build}/${program})
  if(NOT output STREQUAL expected)
    message(FATAL_ERROR "${program} printed\n${output}\ninstead of\n${expected}")
  endif()
  message(STATUS "${program} (${MODE}) printed what was expected")
endforeach()
