# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB (run in the build tree) makes one package, quindle, of all that
# is installed: the libraries, the headers, the CMake and pkg-config files, the programs and the
# Qt Designer plugin. It installs into /usr; the plugin goes where Debian's Designer looks for it.
if(NOT QUINDLE_INSTALL OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quindle developers")
set(CPACK_PACKAGE_CONTACT "The Quindle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hex-editor control for C++ and Qt 6 applications, with its programs")
set(CPACK_PACKAGE_DESCRIPTION
  "Quindle shows a block of bytes as addresses, hex digits and characters, with editing, undo, selection,\n"
  "bookmarks, searches and hex-dump export. The package holds the control's libraries and headers (CMake\n"
  "package Quindle, pkg-config modules quindle and quindle-qt), the programs quindle-edit, quindle-view,\n"
  "quindle-dump and quindle-palette, and the Qt Designer plugin.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The run-time dependencies come from the binaries; building against the Qt widget also needs Qt's
# development files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkg-config, qt6-base-dev")
include(CPack)
