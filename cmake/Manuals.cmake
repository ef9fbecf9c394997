# SPDX-License-Identifier: MIT
# The programs' manual pages (share/man/man1/PROGRAM.1.gz) and bash completions
# (share/bash-completion/completions/PROGRAM), both made at build time from each program's --help
# by cmake/ManPage.cmake.
set(QUINDLE_MANUAL_SUMMARY_quindle-edit "hex editor for files of any size")
set(QUINDLE_MANUAL_SUMMARY_quindle-view "print a file as the hex control draws it")
set(QUINDLE_MANUAL_SUMMARY_quindle-dump "print a file as hex-dump lines")
set(QUINDLE_MANUAL_SUMMARY_quindle-palette "list what a Quindle component package registers")

find_program(QUINDLE_GZIP gzip)
set(_quindle_programs "")
foreach(_program IN ITEMS quindle-edit quindle-view quindle-dump quindle-palette)
  if(TARGET ${_program})
    list(APPEND _quindle_programs ${_program})
  endif()
endforeach()
if(NOT _quindle_programs)
  return()
endif()
if(NOT QUINDLE_GZIP)
  quindle_part(NAME "manual pages and bash completions" MISSING "needs gzip (Debian: gzip)")
  return()
endif()

set(QUINDLE_MANUAL_DIR ${PROJECT_BINARY_DIR}/manuals)
set(_quindle_outputs "")
foreach(_program IN LISTS _quindle_programs)
  set(_see_also ${_quindle_programs})
  list(REMOVE_ITEM _see_also ${_program})
  set(_man ${QUINDLE_MANUAL_DIR}/man1/${_program}.1.gz)
  set(_completion ${QUINDLE_MANUAL_DIR}/completions/${_program})
  add_custom_command(OUTPUT ${_man} ${_completion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUINDLE_MANUAL_DIR}/man1 ${QUINDLE_MANUAL_DIR}/completions
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${_program}>" -DNAME=${_program}
      "-DSUMMARY=${QUINDLE_MANUAL_SUMMARY_${_program}}" -DVERSION=${PROJECT_VERSION}
      "-DSEE_ALSO=${_see_also}" -DGZIP=${QUINDLE_GZIP} -DOUT_MAN=${_man} -DOUT_COMPLETION=${_completion}
      -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    DEPENDS ${_program} ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
    COMMENT "Manual page and bash completion of ${_program}"
    VERBATIM)
  list(APPEND _quindle_outputs ${_man} ${_completion})
  install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Programs)
  install(FILES ${_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT Programs)
endforeach()
add_custom_target(quindle_manuals ALL DEPENDS ${_quindle_outputs})
if(QUINDLE_BUILD_TESTS)
  foreach(_program IN LISTS _quindle_programs)
    add_test(NAME Manual.PageAndCompletionOf_${_program}_AgreeWithItsHelp
      COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${_program}>" -DNAME=${_program}
        -DMAN_PAGE=${QUINDLE_MANUAL_DIR}/man1/${_program}.1.gz -DCOMPLETION=${QUINDLE_MANUAL_DIR}/completions/${_program}
        -P ${CMAKE_CURRENT_LIST_DIR}/CheckManual.cmake)
  endforeach()
endif()
set(QUINDLE_MANUAL_PROGRAMS ${_quindle_programs})
quindle_part(NAME "manual pages and bash completions" BUILT)
unset(_quindle_programs)
unset(_quindle_outputs)
unset(_program)
unset(_see_also)
unset(_man)
unset(_completion)
