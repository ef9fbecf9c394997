# SPDX-License-Identifier: MIT
# Install rules and the package descriptions consumers read: the libraries under the Quindle::
# namespace, the public headers in include/quindle/ (included as "Quindle/Quindle.h",
# "host/...", "QuindleQt/QuindleWidget.h", "QuindleReg/..."), QuindleConfig.cmake with its version
# file (find_package(Quindle 1.0): any 1.x satisfies a request for 1.0 or lower 1.y), and
# pkg-config files (quindle.pc; quindle-qt.pc with the Qt widget) beside them.
include(CMakePackageConfigHelpers)

option(QUINDLE_INSTALL "Generate the install rules and the package configuration" ${PROJECT_IS_TOP_LEVEL})
if(NOT QUINDLE_INSTALL)
  quindle_part(NAME "install rules, CMake package, pkg-config files" OFF "QUINDLE_INSTALL=OFF" REQUIRED)
  return()
endif()

set(QUINDLE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quindle)
set(QUINDLE_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QUINDLE_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/quindle)

# The CMake package's components: Core (the platform layer, the control, the package library),
# Qt (the Qt backend and the widget) and Designer (the Designer plugin), each its own export set,
# so that Core is found on a machine without Qt.
set(_quindle_core_targets quindle_host quindle)
if(TARGET quindle_package)
  list(APPEND _quindle_core_targets quindle_package)
endif()
set(_quindle_qt_targets "")
foreach(_target IN ITEMS quindle_qt_backend quindle_qt)
  if(TARGET ${_target})
    list(APPEND _quindle_qt_targets ${_target})
  endif()
endforeach()
set(QUINDLE_EXPORTS_QT OFF)
if(_quindle_qt_targets)
  set(QUINDLE_EXPORTS_QT ON)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Desktop.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/Manuals.cmake)

# Installed binaries find the libraries wherever the prefix lies: the libraries beside themselves,
# the programs in the library folder next to theirs (unless a program chose its own path).
foreach(_target IN ITEMS quindle quindle_qt quindle_package)
  if(TARGET ${_target})
    set_target_properties(${_target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()
if(QUINDLE_BUILD_APPS)
  file(RELATIVE_PATH _quindle_lib_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  get_property(_quindle_app_dirs DIRECTORY ${PROJECT_SOURCE_DIR}/apps PROPERTY SUBDIRECTORIES)
  foreach(_dir IN LISTS _quindle_app_dirs)
    get_property(_dir_targets DIRECTORY ${_dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_target IN LISTS _dir_targets)
      get_target_property(_type ${_target} TYPE)
      get_target_property(_rpath ${_target} INSTALL_RPATH)
      if(_type STREQUAL "EXECUTABLE" AND NOT _rpath)
        set_target_properties(${_target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_quindle_lib_from_bin}")
      endif()
    endforeach()
  endforeach()
endif()

# The installation components are the Debian packages' parts: Runtime (the shared libraries),
# Development (headers, link names, CMake and pkg-config files), Programs and Designer. The
# libraries installed are the shared ones alone; the static builds of the control and the widget
# are for this project's tests.
install(TARGETS ${_quindle_core_targets}
  EXPORT QuindleCoreTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
if(QUINDLE_EXPORTS_QT)
  install(TARGETS ${_quindle_qt_targets}
    EXPORT QuindleQtTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
endif()

# Headers keep their folders below include/quindle/. The layer's internal header and the Qt
# backend's private ones stay behind, and so do the Designer plugin's sources; the Qt backend's
# and the widget's headers go only with the Qt libraries.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Quindle ${PROJECT_SOURCE_DIR}/QuindleReg
  DESTINATION ${QUINDLE_INSTALL_HEADERDIR} COMPONENT Development
  FILES_MATCHING PATTERN "*.h" PATTERN "designer" EXCLUDE)
install(FILES ${PROJECT_BINARY_DIR}/include/Quindle/QuindleVersion.h
  DESTINATION ${QUINDLE_INSTALL_HEADERDIR}/Quindle COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host
  DESTINATION ${QUINDLE_INSTALL_HEADERDIR} COMPONENT Development
  FILES_MATCHING PATTERN "*.h" PATTERN "Internal.h" EXCLUDE PATTERN "qt" EXCLUDE)
if(QUINDLE_EXPORTS_QT)
  install(FILES ${PROJECT_SOURCE_DIR}/host/qt/QtBackend.h DESTINATION ${QUINDLE_INSTALL_HEADERDIR}/host/qt COMPONENT Development)
endif()
if(TARGET quindle_qt)
  install(FILES ${PROJECT_SOURCE_DIR}/QuindleQt/QuindleWidget.h DESTINATION ${QUINDLE_INSTALL_HEADERDIR}/QuindleQt COMPONENT Development)
endif()

install(EXPORT QuindleCoreTargets NAMESPACE Quindle:: FILE QuindleCoreTargets.cmake
  DESTINATION ${QUINDLE_INSTALL_CMAKEDIR} COMPONENT Development)
if(QUINDLE_EXPORTS_QT)
  install(EXPORT QuindleQtTargets NAMESPACE Quindle:: FILE QuindleQtTargets.cmake
    DESTINATION ${QUINDLE_INSTALL_CMAKEDIR} COMPONENT Development)
endif()
# The Designer component's file comes with the plugin, so that asking for it finds the plugin.
if(TARGET quindle_designer)
  install(EXPORT QuindleDesignerTargets NAMESPACE Quindle:: FILE QuindleDesignerTargets.cmake
    DESTINATION ${QUINDLE_INSTALL_CMAKEDIR} COMPONENT Designer)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuindleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuindleConfig.cmake
  INSTALL_DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})
# One major version keeps its interface: a request for 1.0 takes any 1.x at least as new.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuindleConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuindleConfig.cmake ${PROJECT_BINARY_DIR}/QuindleConfigVersion.cmake
  DESTINATION ${QUINDLE_INSTALL_CMAKEDIR} COMPONENT Development)

# pkg-config files that find the prefix from where they lie, so that an installed tree can be
# moved (a DESTDIR, dpkg -x into another root) and still be used.
if(IS_ABSOLUTE "${QUINDLE_INSTALL_PKGCONFIGDIR}")
  set(QUINDLE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _quindle_prefix_from_pc /${QUINDLE_INSTALL_PKGCONFIGDIR} /)
  string(REGEX REPLACE "/$" "" _quindle_prefix_from_pc "${_quindle_prefix_from_pc}")
  set(QUINDLE_PC_PREFIX "\${pcfiledir}/${_quindle_prefix_from_pc}")
endif()
set(QUINDLE_PC_SANITIZE "")
if(QUINDLE_SANITIZE)
  set(QUINDLE_PC_SANITIZE " -fsanitize=address,undefined")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/quindle.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/quindle.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/quindle.pc DESTINATION ${QUINDLE_INSTALL_PKGCONFIGDIR} COMPONENT Development)
if(TARGET quindle_qt)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/quindle-qt.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/quindle-qt.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/quindle-qt.pc DESTINATION ${QUINDLE_INSTALL_PKGCONFIGDIR} COMPONENT Development)
endif()
quindle_part(NAME "install rules, CMake package, pkg-config files" BUILT)

unset(_quindle_core_targets)
unset(_quindle_qt_targets)
unset(_quindle_lib_from_bin)
unset(_quindle_prefix_from_pc)
unset(_quindle_app_dirs)
unset(_dir_targets)
unset(_target)
unset(_type)
unset(_rpath)
unset(_dir)
