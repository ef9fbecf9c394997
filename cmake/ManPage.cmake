# SPDX-License-Identifier: MIT
# Writes a program's manual page (OUT_MAN, gzip -9n) and its bash completion (OUT_COMPLETION) from
# what PROGRAM --help prints, so that the page, the completion and the help never disagree.
# Run with cmake -P and PROGRAM, NAME, SUMMARY, VERSION, SEE_ALSO (a list), GZIP, OUT_MAN,
# OUT_COMPLETION.
cmake_minimum_required(VERSION 3.25)
foreach(var PROGRAM NAME SUMMARY VERSION GZIP OUT_MAN OUT_COMPLETION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake needs ${var}")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc}): ${err}")
endif()

# The help goes in verbatim: backslashes escaped, and a line that would read as a request
# (a leading dot or apostrophe) guarded.
string(REPLACE "\\" "\\e" body "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" body "${body}")
string(TOUPPER "${NAME}" title)
set(see_also "")
foreach(other IN LISTS SEE_ALSO)
  if(see_also)
    string(APPEND see_also ",\n")
  endif()
  string(APPEND see_also ".BR ${other} (1)")
endforeach()
set(page ".\\\" Made from the output of \"${NAME} --help\" by the build; change the help, not this page.
.TH ${title} 1 \"\" \"Quindle ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${body}.fi
.SH LICENCE
Quindle is distributed under the MIT licence.
")
if(see_also)
  string(APPEND page ".SH SEE ALSO\n${see_also}\n")
endif()
get_filename_component(man_dir ${OUT_MAN} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUT_MAN})
file(WRITE ${plain} "${page}")
execute_process(COMMAND ${GZIP} -9nf ${plain} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed (${rc})")
endif()

# Completion: the long options the help names; a word that is not an option completes as a file.
string(REGEX MATCHALL "(^|[ ,\n])--[a-z][a-z0-9-]*" options "${help}")
list(TRANSFORM options REPLACE "^[ ,\n]" "")
list(REMOVE_DUPLICATES options)
list(SORT options)
list(JOIN options " " options)
string(MAKE_C_IDENTIFIER "${NAME}" function)
file(WRITE ${OUT_COMPLETION} "# bash completion for ${NAME}, made from its --help by the build.
_${function}() {
  local cur=\${COMP_WORDS[COMP_CWORD]}
  if [[ \$cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '${options}' -- \"\$cur\")
  else
    mapfile -t COMPREPLY < <(compgen -f -- \"\$cur\")
  fi
}
complete -o filenames -F _${function} ${NAME}
")
