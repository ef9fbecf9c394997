# SPDX-License-Identifier: MIT
# The parts of the build and whether each is built. Every CMake file that may leave a part out
# says so through quindle_part(); the configure step ends with a summary of all parts (printed,
# and written to QuindleParts.txt in the build tree, which scripts/test.sh lists).
#
#   quindle_part(NAME name BUILT)                    the part is built
#   quindle_part(NAME name MISSING "why")            it cannot be built here (a dependency is missing)
#   quindle_part(NAME name OFF "why" [REQUIRED])     it is left out by choice (an option, the kind of build)
#
# With QUINDLE_REQUIRE_ALL=ON (scripts/test.sh sets it), a part that cannot be built stops the
# configure step, and so does a part left out by an option that the test command means to test
# (REQUIRED).
option(QUINDLE_REQUIRE_ALL "Fail the configure step when any part of the project cannot be built" OFF)

set_property(GLOBAL PROPERTY QUINDLE_PARTS "")

function(quindle_part)
  cmake_parse_arguments(PARSE_ARGV 0 P "BUILT;REQUIRED" "NAME;MISSING;OFF" "")
  if(NOT P_NAME)
    message(FATAL_ERROR "quindle_part needs NAME")
  endif()
  if(P_BUILT)
    set(state "built")
  elseif(DEFINED P_MISSING)
    set(state "not built: ${P_MISSING}")
    if(QUINDLE_REQUIRE_ALL)
      message(FATAL_ERROR "QUINDLE_REQUIRE_ALL: ${P_NAME} cannot be built: ${P_MISSING}")
    endif()
  elseif(DEFINED P_OFF)
    set(state "off: ${P_OFF}")
    # REQUIRED: an option the test command must not turn off.
    if(QUINDLE_REQUIRE_ALL AND P_REQUIRED)
      message(FATAL_ERROR "QUINDLE_REQUIRE_ALL: ${P_NAME} is off: ${P_OFF}")
    endif()
  else()
    message(FATAL_ERROR "quindle_part(${P_NAME}) needs BUILT, MISSING or OFF")
  endif()
  set_property(GLOBAL APPEND PROPERTY QUINDLE_PARTS "${P_NAME}")
  set_property(GLOBAL PROPERTY "QUINDLE_PART_${P_NAME}" "${state}")
endfunction()

function(quindle_parts_summary)
  get_property(parts GLOBAL PROPERTY QUINDLE_PARTS)
  set(width 0)
  foreach(part IN LISTS parts)
    string(LENGTH "${part}" length)
    if(length GREATER width)
      set(width ${length})
    endif()
  endforeach()
  set(text "")
  foreach(part IN LISTS parts)
    get_property(state GLOBAL PROPERTY "QUINDLE_PART_${part}")
    string(LENGTH "${part}" length)
    math(EXPR pad "${width} - ${length} + 2")
    string(REPEAT "." ${pad} dots)
    string(APPEND text "  ${part} ${dots} ${state}\n")
  endforeach()
  # A project that adds Quindle as a subdirectory finds the summary in the file alone.
  if(PROJECT_IS_TOP_LEVEL)
    message(STATUS "Quindle parts:\n${text}")
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/QuindleParts.txt "${text}")
endfunction()
