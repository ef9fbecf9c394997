# Install rules and the package configuration that find_package(Quindle) reads: the libraries
# under the Quindle:: namespace, the public headers at the include paths the sources use
# ("Quindle/Quindle.h", "host/..."), QuindleConfig.cmake and its version file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

option(QUINDLE_INSTALL "Generate the install rules and the package configuration" ${PROJECT_IS_TOP_LEVEL})
if(NOT QUINDLE_INSTALL)
  return()
endif()

set(QUINDLE_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quindle)

set(_quindle_export_targets quindle_host quindle)
set(QUINDLE_EXPORTS_QT OFF)
foreach(_target IN ITEMS quindle_package quindle_qt_backend quindle_qt)
  if(TARGET ${_target})
    list(APPEND _quindle_export_targets ${_target})
  endif()
endforeach()
if(TARGET quindle_qt_backend OR TARGET quindle_qt)
  set(QUINDLE_EXPORTS_QT ON)
endif()

# Installed binaries find the platform layer wherever the prefix lies: the package library beside
# itself, the programs in the library folder next to theirs (unless a program chose its own path).
if(TARGET quindle_package)
  set_target_properties(quindle_package PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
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

install(TARGETS ${_quindle_export_targets}
  EXPORT QuindleTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers keep their folders. The layer's internal header stays behind, and so do the Designer
# plugin's sources and the Qt backend's folder when the backend is not built.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Quindle ${PROJECT_SOURCE_DIR}/QuindleReg
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" PATTERN "designer" EXCLUDE)
set(_quindle_host_excludes PATTERN "Internal.h" EXCLUDE)
if(NOT QUINDLE_EXPORTS_QT)
  list(APPEND _quindle_host_excludes PATTERN "qt" EXCLUDE)
endif()
if(TARGET quindle_qt)
  install(FILES ${PROJECT_SOURCE_DIR}/QuindleQt/QuindleWidget.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/QuindleQt)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h" ${_quindle_host_excludes})

install(EXPORT QuindleTargets
  NAMESPACE Quindle::
  FILE QuindleTargets.cmake
  DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/QuindleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuindleConfig.cmake
  INSTALL_DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuindleConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuindleConfig.cmake ${PROJECT_BINARY_DIR}/QuindleConfigVersion.cmake
  DESTINATION ${QUINDLE_INSTALL_CMAKEDIR})

unset(_quindle_export_targets)
unset(_quindle_host_excludes)
unset(_quindle_lib_from_bin)
unset(_quindle_app_dirs)
unset(_dir_targets)
unset(_target)
unset(_type)
unset(_rpath)
unset(_dir)
