# SPDX-License-Identifier: MIT
# The ABI of the shared libraries that consumers link (libquindle, libquindle-qt), kept against
# baselines in abi/, one abidw description per SONAME. A test compares each built library with
# its baseline; the target abi-baseline renews them all, on purpose, after an interface change:
#   cmake --build BUILD --target abi-baseline
# The baselines describe the regular build (RelWithDebInfo, not instrumented), so the check runs
# only there.
set(_quindle_abi_renew "cmake --build <build> --target abi-baseline")
find_program(QUINDLE_ABIDW abidw)
find_program(QUINDLE_ABIDIFF abidiff)
if(QUINDLE_SANITIZE OR QUINDLE_BUILD_FUZZ)
  quindle_part(NAME "ABI check (target abi-baseline)" OFF "instrumented build (the baselines are of the regular build)")
  return()
endif()
if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  quindle_part(NAME "ABI check (target abi-baseline)" OFF "build type ${CMAKE_BUILD_TYPE} (the baselines are of RelWithDebInfo)")
  return()
endif()
if(NOT QUINDLE_ABIDW OR NOT QUINDLE_ABIDIFF)
  quindle_part(NAME "ABI check (target abi-baseline)" MISSING "needs abidw and abidiff (Debian: abigail-tools)")
  return()
endif()

add_custom_target(abi-baseline COMMENT "Renewing the ABI baselines in abi/")
foreach(_target IN ITEMS quindle quindle_qt)
  if(NOT TARGET ${_target})
    continue()
  endif()
  get_target_property(_name ${_target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${_target})
  endif()
  set(_soname lib${_name}.so.${PROJECT_VERSION_MAJOR})
  set(_script ${CMAKE_COMMAND} -DABIDW=${QUINDLE_ABIDW} -DABIDIFF=${QUINDLE_ABIDIFF}
    -DLIBRARY=$<TARGET_FILE:${_target}> -DBASELINE=${PROJECT_SOURCE_DIR}/abi/${_soname}.abi
    -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR} "-DRENEW=${_quindle_abi_renew}")
  add_custom_command(TARGET abi-baseline POST_BUILD
    COMMAND ${_script} -DMODE=baseline -P ${CMAKE_CURRENT_LIST_DIR}/AbiCheck.cmake VERBATIM)
  add_dependencies(abi-baseline ${_target})
  if(QUINDLE_BUILD_TESTS)
    add_test(NAME Abi.${_soname}.MatchesItsBaseline
      COMMAND ${_script} -DMODE=check -P ${CMAKE_CURRENT_LIST_DIR}/AbiCheck.cmake)
    set_tests_properties(Abi.${_soname}.MatchesItsBaseline PROPERTIES LABELS abi)
  endif()
endforeach()
# The check itself: it fails for a library that is not its baseline's (here the widget's baseline
# for the control), and for a baseline that abidiff can read only in part.
if(QUINDLE_BUILD_TESTS AND TARGET quindle_qt)
  set(_script ${CMAKE_COMMAND} -DMODE=check -DABIDW=${QUINDLE_ABIDW} -DABIDIFF=${QUINDLE_ABIDIFF}
    -DLIBRARY=$<TARGET_FILE:quindle> -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBINARY_DIR=${PROJECT_BINARY_DIR}
    "-DRENEW=${_quindle_abi_renew}")
  add_test(NAME Abi.CheckFailsForAnotherLibrarysBaseline
    COMMAND ${_script} -DBASELINE=${PROJECT_SOURCE_DIR}/abi/libquindle-qt.so.${PROJECT_VERSION_MAJOR}.abi
      -P ${CMAKE_CURRENT_LIST_DIR}/AbiCheck.cmake)
  set_tests_properties(Abi.CheckFailsForAnotherLibrarysBaseline PROPERTIES LABELS abi
    PASS_REGULAR_EXPRESSION "differs from its baseline")
  add_test(NAME Abi.CheckFailsForABaselineCutShort
    COMMAND ${_script} -DBASELINE=${PROJECT_SOURCE_DIR}/tests/abi/truncated.abi -P ${CMAKE_CURRENT_LIST_DIR}/AbiCheck.cmake)
  set_tests_properties(Abi.CheckFailsForABaselineCutShort PROPERTIES LABELS abi
    PASS_REGULAR_EXPRESSION "abidiff could not read the ABI baseline")
endif()
quindle_part(NAME "ABI check (target abi-baseline)" BUILT)
unset(_quindle_abi_renew)
unset(_target)
unset(_name)
unset(_soname)
unset(_script)
