# SPDX-License-Identifier: MIT
# Run by cpack before it builds the packages: the packaged binaries lose the run path that lets an
# installed tree find its libraries wherever it lies. In a package the libraries are in the
# system's library folder, where the dynamic loader looks anyway.
file(GLOB_RECURSE _files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(_file IN LISTS _files)
  if(IS_SYMLINK "${_file}")
    continue()
  endif()
  file(READ "${_file}" _magic LIMIT 4 HEX)
  if(_magic STREQUAL "7f454c46")
    file(RPATH_REMOVE FILE "${_file}")
  endif()
endforeach()
