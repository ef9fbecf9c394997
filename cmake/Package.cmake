# SPDX-License-Identifier: MIT
# The Debian packages: cpack -G DEB (run in the build tree) makes, as a distribution splits them,
#   libquindle1                  the shared libraries (with a shlibs file and the ldconfig trigger)
#   libquindle-dev               headers, link names, CMake and pkg-config files
#   quindle-edit                 the programs, their manual pages, completions and desktop files
#   qt6-designer-plugin-quindle  the Qt Designer plugin
# Each has a Debian changelog and a machine-readable copyright file in its doc folder. They install
# into /usr, the libraries into the multiarch folder.
if(NOT QUINDLE_INSTALL OR NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(QUINDLE_MAINTAINER "Quindle developers <dev@quindle.invalid>")
set(QUINDLE_DEB_PACKAGES libquindle1 libquindle-dev quindle-edit)
set(QUINDLE_DEB_COMPONENTS Runtime Development Programs)
if(TARGET quindle_designer)
  list(APPEND QUINDLE_DEB_PACKAGES qt6-designer-plugin-quindle)
  list(APPEND QUINDLE_DEB_COMPONENTS Designer)
endif()

# The changelog and the copyright file of every package, made from LICENSE and the release date.
set(_quindle_deb_dir ${PROJECT_BINARY_DIR}/debian)
execute_process(COMMAND date -u -R -d "${QUINDLE_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE QUINDLE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_quindle_deb_dir}/changelog @ONLY)
execute_process(COMMAND gzip -9nc INPUT_FILE ${_quindle_deb_dir}/changelog OUTPUT_FILE ${_quindle_deb_dir}/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE _quindle_license_lines)
list(FILTER _quindle_license_lines EXCLUDE REGEX "^MIT License$")
set(_quindle_copyright_holders "")
set(_quindle_license_text "")
foreach(_line IN LISTS _quindle_license_lines)
  if(_line MATCHES "^Copyright \\(c\\) (.*)$")
    set(_quindle_copyright_holders "${CMAKE_MATCH_1}")
  elseif(_line STREQUAL "")
    string(APPEND _quindle_license_text " .\n")
  else()
    string(APPEND _quindle_license_text " ${_line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^( \\.\n)+" "" _quindle_license_text "${_quindle_license_text}")
file(WRITE ${_quindle_deb_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Quindle
Upstream-Contact: ${QUINDLE_MAINTAINER}

Files: *
Copyright: ${_quindle_copyright_holders}
License: ${QUINDLE_LICENSE}

License: ${QUINDLE_LICENSE}
${_quindle_license_text}")
foreach(_package _component IN ZIP_LISTS QUINDLE_DEB_PACKAGES QUINDLE_DEB_COMPONENTS)
  install(FILES ${_quindle_deb_dir}/copyright ${_quindle_deb_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()
# lintian's overrides, each with its reason in the file.
if(TARGET quindle_qt)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides-libquindle-dev
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libquindle-dev COMPONENT Development)
endif()
# The library package's trigger: ldconfig runs once after dpkg is done; the maintainer scripts
# that cpack writes for the same are taken out again after the build (DropLdconfigScripts.cmake).
file(WRITE ${_quindle_deb_dir}/triggers "activate-noawait ldconfig\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quindle developers")
set(CPACK_PACKAGE_CONTACT "${QUINDLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUINDLE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/StripRunpath.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/DropLdconfigScripts.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${QUINDLE_DEB_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The packages' own libraries are found where the build made them; the dependencies on them are
# the component dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/host ${PROJECT_BINARY_DIR}/Quindle
  ${PROJECT_BINARY_DIR}/QuindleQt ${PROJECT_BINARY_DIR}/QuindleReg)
# One package's dependencies on another, of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS Runtime)
set(CPACK_COMPONENT_DESIGNER_DEPENDS Runtime)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libquindle1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# Only libquindle1 holds libraries with a SONAME, so only its shlibs file has entries.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_quindle_deb_dir}/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "hex-editor control for C++ and Qt 6 - shared libraries
Quindle shows a block of bytes as addresses, hex digits and characters, with
editing, undo, selection, bookmarks, searches and hex-dump export.
.
This package holds the shared libraries: the control, its Qt 6 widget with the
Qt backend, the platform layer and the design-time package library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libquindle-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "pkg-config, qt6-base-dev")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "hex-editor control for C++ and Qt 6 - development files
Quindle shows a block of bytes as addresses, hex digits and characters, with
editing, undo, selection, bookmarks, searches and hex-dump export.
.
This package holds the headers, the link names of the shared libraries, the
CMake package Quindle (components Core, Qt and Designer) and the pkg-config
modules quindle and quindle-qt.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME quindle-edit)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION editors)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "hex editor and hex-dump tools built on Quindle
quindle-edit is a hex editor for files of any size: it types over or inserts
bytes, undoes and redoes, searches for text, hex, integers and floats, keeps
bookmarks and exports hex dumps.
.
quindle-view prints a file as the control draws it, quindle-dump prints it as
hex-dump lines and quindle-palette lists what a component package registers.")

set(CPACK_DEBIAN_DESIGNER_PACKAGE_NAME qt6-designer-plugin-quindle)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_DESIGNER_PACKAGE_ENHANCES designer-qt6)
set(CPACK_COMPONENT_DESIGNER_DESCRIPTION "Qt Designer plugin for the Quindle hex-editor widget
Quindle shows a block of bytes as addresses, hex digits and characters, with
editing, undo, selection, bookmarks, searches and hex-dump export.
.
This plugin puts the TQuindle widget into Qt Designer's widget box, with its
properties and a font editor.")
include(CPack)

unset(_quindle_deb_dir)
unset(_quindle_license_lines)
unset(_quindle_copyright_holders)
unset(_quindle_license_text)
unset(_line)
unset(_package)
unset(_component)
