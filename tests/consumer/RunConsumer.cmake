# SPDX-License-Identifier: MIT
# Builds and runs the consumer programs of app/ against Quindle and compares what they print with
# app/expected-output.txt. Run with cmake -P and the variables set by tests/consumer/CMakeLists.txt.
#
#   MODE installed     the build tree installed into a fresh prefix, found with find_package(Quindle 1.0);
#                      the programs must need the libraries by their versioned SONAME
#   MODE subdirectory  the source tree added with add_subdirectory
#   MODE version       find_package asked for versions that must be found and versions that must not
#   MODE components    find_package asked for components, with Qt hidden and with Qt found; the
#                      consumer built on the Core component alone without Qt
#   MODE pkgconfig     the programs compiled and linked by hand with the flags of quindle.pc and quindle-qt.pc
#   MODE deb           the Debian package made with cpack, unpacked with dpkg -x into a fresh root, and
#                      the CMake and pkg-config consumers built against that root
cmake_minimum_required(VERSION 3.25)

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
  set(errors "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(build ${WORK_DIR}/build)
file(READ ${CONSUMER_DIR}/expected-output.txt expected)

# Runs each program given and compares its output with the expected one. Environment settings
# (NAME=value) may come before PROGRAMS.
function(expect_rows)
  cmake_parse_arguments(PARSE_ARGV 0 E "" "" "ENV;PROGRAMS")
  foreach(program IN LISTS E_PROGRAMS)
    run("Running ${program}" ${CMAKE_COMMAND} -E env ${E_ENV} ${program})
    if(NOT output STREQUAL expected)
      message(FATAL_ERROR "${program} printed\n${output}\ninstead of\n${expected}")
    endif()
    get_filename_component(name ${program} NAME)
    message(STATUS "${name} (${MODE}) printed what was expected")
  endforeach()
endfunction()

# The CMake consumer configured with the given extra arguments, built, and its programs run.
function(build_cmake_consumer)
  set(configure -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DQUINDLE_EXPECTED_VERSION=${VERSION} ${ARGN})
  if(MAKE_PROGRAM)
    list(APPEND configure -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
  endif()
  run("Configuring the consumer" ${CMAKE_COMMAND} ${configure})
  run("Building the consumer" ${CMAKE_COMMAND} --build ${build} --config ${BUILD_TYPE} --parallel 2)
  set(programs ${build}/quindle_consumer ${build}/quindle_cxx17_consumer)
  foreach(optional IN ITEMS quindle_package_consumer quindle_qt_consumer)
    if(EXISTS ${build}/${optional})
      list(APPEND programs ${build}/${optional})
    endif()
  endforeach()
  expect_rows(PROGRAMS ${programs})
  # The headers' version macros are this build's version.
  run("Running quindle_version_consumer" ${build}/quindle_version_consumer)
  if(NOT output STREQUAL "${VERSION} MIT\n")
    message(FATAL_ERROR "quindle_version_consumer printed '${output}', not '${VERSION} MIT'")
  endif()
endfunction()

# The consumer's sources compiled and linked with the flags pkg-config gives for the tree whose
# pkg-config files are in pcdir, run with libdir on the library path.
function(build_pkgconfig_consumer pcdir libdir)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(env PKG_CONFIG_PATH=${pcdir})
  run("pkg-config quindle" ${CMAKE_COMMAND} -E env ${env} ${PKG_CONFIG} --modversion quindle)
  string(STRIP "${output}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "quindle.pc says version ${version}, the build is ${VERSION}")
  endif()
  set(programs "")
  foreach(pair IN ITEMS "quindle|main.cpp|quindle_pc_consumer" "quindle-qt|qt_main.cpp|quindle_pc_qt_consumer")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 module)
    list(GET pair 1 source)
    list(GET pair 2 program)
    if(NOT EXISTS ${pcdir}/${module}.pc)
      continue()
    endif()
    run("pkg-config ${module}" ${CMAKE_COMMAND} -E env ${env} ${PKG_CONFIG} --cflags --libs ${module})
    string(STRIP "${output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    # No -std: the compiler's own default standard.
    run("Building ${program} with the flags of ${module}.pc"
        ${CXX_COMPILER} ${CONSUMER_DIR}/${source} -o ${WORK_DIR}/${program} ${flags})
    list(APPEND programs ${WORK_DIR}/${program})
  endforeach()
  expect_rows(ENV LD_LIBRARY_PATH=${libdir} PROGRAMS ${programs})
endfunction()

# The libraries the program needs, as its dynamic section names them.
function(needed_libraries program out)
  find_program(READELF readelf REQUIRED)
  run("Reading the dynamic section of ${program}" ${READELF} -d ${program})
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]\n]*)\\]" lines "${output}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" name "${line}")
    list(APPEND names ${name})
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "installed")
  run("Installing the build tree" ${CMAKE_COMMAND} --install ${QUINDLE_BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})
  # The libraries installed are the shared ones: no static build of the control or the widget.
  file(GLOB_RECURSE archives ${prefix}/*.a)
  if(archives)
    message(FATAL_ERROR "The install holds static libraries: ${archives}")
  endif()
  # Only the fresh prefix may answer find_package, never the build or source tree.
  build_cmake_consumer(-DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  # Programs built against the libraries need the shared ones by their major version, not the
  # unversioned names: the control and the platform layer, and for the widget libquindle-qt.
  set(consumers "quindle_consumer|libquindle libquindle_host")
  if(EXISTS ${build}/quindle_qt_consumer)
    list(APPEND consumers "quindle_qt_consumer|libquindle-qt libquindle libquindle_host")
  endif()
  foreach(consumer IN LISTS consumers)
    string(REPLACE "|" ";" consumer "${consumer}")
    list(GET consumer 0 program)
    list(GET consumer 1 libraries)
    separate_arguments(libraries)
    needed_libraries(${build}/${program} needed)
    foreach(library IN LISTS libraries)
      if(NOT "${library}.so.${VERSION_MAJOR}" IN_LIST needed OR "${library}.so" IN_LIST needed)
        message(FATAL_ERROR "${program} needs [${needed}], not ${library}.so.${VERSION_MAJOR}")
      endif()
    endforeach()
  endforeach()
  # The installed programs find the installed libraries by themselves.
  if(EXISTS ${prefix}/bin/quindle-view)
    run("Running the installed quindle-view" ${prefix}/bin/quindle-view ${CONSUMER_DIR}/expected-output.txt)
  endif()
elseif(MODE STREQUAL "subdirectory")
  build_cmake_consumer(-DQUINDLE_SOURCE_DIR=${QUINDLE_SOURCE_DIR} -DQUINDLE_SANITIZE=${SANITIZE})
elseif(MODE STREQUAL "version")
  run("Installing the build tree" ${CMAKE_COMMAND} --install ${QUINDLE_BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})
  math(EXPR next_major "${VERSION_MAJOR} + 1")
  math(EXPR previous_major "${VERSION_MAJOR} - 1")
  math(EXPR next_minor "${VERSION_MINOR} + 1")
  # Refused: another major version, and a newer minor than the one installed; then taken: the
  # major alone, the major and minor, the exact version.
  set(cases
    "${next_major}.0|not found"
    "${previous_major}.9|not found"
    "${VERSION_MAJOR}.${next_minor}|not found"
    "${VERSION_MAJOR}|found ${VERSION}"
    "${VERSION_MAJOR}.${VERSION_MINOR}|found ${VERSION}"
    "${VERSION}|found ${VERSION}")
  set(wanted "")
  set(answers "")
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 request)
    list(GET case 1 answer)
    list(APPEND wanted ${request})
    string(APPEND answers "Quindle ${request}: ${answer}\n")
  endforeach()
  string(REPLACE ";" "\\;" wanted "${wanted}")
  run("Configuring the version probe" ${CMAKE_COMMAND} -S ${CONSUMER_DIR}/../version -B ${build} -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      "-DWANTED=${wanted}")
  string(REGEX MATCHALL "Quindle [^\n]*\n" lines "${errors}")
  string(JOIN "" lines ${lines})
  if(NOT lines STREQUAL answers)
    message(FATAL_ERROR "find_package answered\n${lines}\ninstead of\n${answers}")
  endif()
  message(STATUS "find_package answered every version request as expected")
elseif(MODE STREQUAL "components")
  run("Installing the build tree" ${CMAKE_COMMAND} --install ${QUINDLE_BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})
  # name|extra arguments|expected answers: Core alone needs no Qt; Qt cannot be had without it;
  # an unknown component is never found; with Qt found, the components that were built are.
  set(designer_answer "not found")
  if(DESIGNER_PLUGIN_DIR)
    set(designer_answer "found")
  endif()
  set(qt_answer "not found")
  if(WITH_QT)
    set(qt_answer "found")
  endif()
  set(no_qt_answers "Quindle Core: found\nQuindle Qt: not found\nQuindle Core+Qt: not found\nQuindle Terminal: not found\n")
  set(with_qt_answers "Quindle Core: found\nQuindle Qt: ${qt_answer}\nQuindle Core+Qt: ${qt_answer}\nQuindle Terminal: not found\nQuindle Designer: ${designer_answer}\n")
  foreach(case IN ITEMS no_qt with_qt)
    if(case STREQUAL "no_qt")
      set(extra -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DWANTED=Core,Qt,Core+Qt,Terminal)
    else()
      set(extra -DWANTED=Core,Qt,Core+Qt,Terminal,Designer)
    endif()
    file(REMOVE_RECURSE ${build})
    run("Configuring the component probe (${case})" ${CMAKE_COMMAND} -S ${CONSUMER_DIR}/../components -B ${build}
        -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${extra})
    string(REGEX MATCHALL "Quindle [^\n]*\n" lines "${errors}")
    string(JOIN "" lines ${lines})
    if(NOT lines STREQUAL ${case}_answers)
      message(FATAL_ERROR "find_package answered (${case})\n${lines}\ninstead of\n${${case}_answers}")
    endif()
    run("Building the Core consumer (${case})" ${CMAKE_COMMAND} --build ${build} --config ${BUILD_TYPE})
    run("Running the Core consumer (${case})" ${build}/quindle_core_consumer)
    if(NOT output STREQUAL expected)
      message(FATAL_ERROR "quindle_core_consumer printed\n${output}\ninstead of\n${expected}")
    endif()
  endforeach()
  message(STATUS "find_package answered every component request as expected")
elseif(MODE STREQUAL "pkgconfig")
  run("Installing the build tree" ${CMAKE_COMMAND} --install ${QUINDLE_BUILD_DIR} --prefix ${prefix} --config ${BUILD_TYPE})
  build_pkgconfig_consumer(${prefix}/${LIBDIR}/pkgconfig ${prefix}/${LIBDIR})
elseif(MODE STREQUAL "deb")
  find_program(DPKG_DEB dpkg-deb REQUIRED)
  find_program(LINTIAN lintian REQUIRED)
  run("Making the Debian packages" ${CPACK} -G DEB --config ${QUINDLE_BUILD_DIR}/CPackConfig.cmake
      -B ${WORK_DIR}/cpack -C ${BUILD_TYPE})
  # The packages as a distribution splits them, and what each must hold.
  set(packages libquindle${VERSION_MAJOR} libquindle-dev quindle-edit)
  set(files_libquindle${VERSION_MAJOR} ${LIBDIR}/libquindle.so.${VERSION_MAJOR} ${LIBDIR}/libquindle_host.so.${VERSION_MAJOR}
      ${LIBDIR}/libQuindlePackage.so.${VERSION_MAJOR})
  set(files_libquindle-dev include/quindle/Quindle/Quindle.h include/quindle/Quindle/QuindleVersion.h
      ${LIBDIR}/libquindle.so ${LIBDIR}/libquindle_host.so ${LIBDIR}/cmake/Quindle/QuindleConfig.cmake
      ${LIBDIR}/pkgconfig/quindle.pc)
  if(WITH_QT)
    list(APPEND files_libquindle${VERSION_MAJOR} ${LIBDIR}/libquindle-qt.so.${VERSION_MAJOR})
    list(APPEND files_libquindle-dev ${LIBDIR}/libquindle-qt.so)
  endif()
  set(files_quindle-edit bin/quindle-view bin/quindle-dump share/man/man1/quindle-dump.1.gz
      share/bash-completion/completions/quindle-dump)
  if(DESIGNER_PLUGIN_DIR)
    list(APPEND packages qt6-designer-plugin-quindle)
    set(files_qt6-designer-plugin-quindle ${DESIGNER_PLUGIN_DIR}/libquindle_designer.so)
  endif()
  set(root ${WORK_DIR}/root)
  set(debs "")
  foreach(package IN LISTS packages)
    file(GLOB deb ${WORK_DIR}/cpack/${package}_${VERSION}_*.deb)
    list(LENGTH deb count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "cpack made ${count} packages ${package}: ${deb}")
    endif()
    list(APPEND debs ${deb})
    run("Reading the control fields of ${package}" ${DPKG_DEB} --field ${deb} Package Version Depends)
    message(STATUS "${output}")
    run("Unpacking ${package}" ${DPKG_DEB} -x ${deb} ${root})
    # Every package has its own changelog and copyright file; only the library package's files
    # may leave the rest of the packages' contents out.
    foreach(file IN LISTS files_${package} ITEMS share/doc/${package}/copyright share/doc/${package}/changelog.gz)
      run("Listing ${package}" ${DPKG_DEB} --contents ${deb})
      if(NOT output MATCHES "\\./usr/${file}( |\n)")
        message(FATAL_ERROR "The package ${package} has no /usr/${file}:\n${output}")
      endif()
    endforeach()
  endforeach()
  # The programs and the plugin depend on the library package of this version, which triggers
  # ldconfig instead of calling it.
  foreach(package IN ITEMS quindle-edit libquindle-dev)
    file(GLOB deb ${WORK_DIR}/cpack/${package}_${VERSION}_*.deb)
    run("Reading the dependencies of ${package}" ${DPKG_DEB} --field ${deb} Depends)
    if(NOT output MATCHES "libquindle${VERSION_MAJOR} \\(= ${VERSION}\\)")
      message(FATAL_ERROR "${package} depends on '${output}', not on libquindle${VERSION_MAJOR} (= ${VERSION})")
    endif()
  endforeach()
  file(GLOB deb ${WORK_DIR}/cpack/libquindle${VERSION_MAJOR}_${VERSION}_*.deb)
  run("Reading the library package's trigger" ${DPKG_DEB} --info ${deb} triggers)
  if(NOT output STREQUAL "activate-noawait ldconfig\n")
    message(FATAL_ERROR "libquindle${VERSION_MAJOR} triggers '${output}'")
  endif()
  # One shlibs entry for every shared library of the package.
  run("Reading the library package's shlibs" ${DPKG_DEB} --info ${deb} shlibs)
  set(shared libquindle libquindle_host libQuindlePackage)
  if(WITH_QT)
    list(APPEND shared libquindle-qt)
  endif()
  foreach(library IN LISTS shared)
    if(NOT output MATCHES "(^|\n)${library} ${VERSION_MAJOR} libquindle${VERSION_MAJOR} \\(>= ${VERSION}\\)")
      message(FATAL_ERROR "libquindle${VERSION_MAJOR} has the shlibs '${output}', without ${library}")
    endif()
  endforeach()
  # lintian: no errors and no warnings (its overrides come with the packages, each with its reason).
  # An override that nothing needs any more is a complaint too (lintian tells it among the infos).
  run("Running lintian" ${LINTIAN} --fail-on error,warning --display-info ${debs})
  string(REGEX MATCHALL "(^|\n)([EW]: |I: [^\n]*unused-override)[^\n]*" complaints "${output}")
  if(complaints)
    message(FATAL_ERROR "lintian complained:\n${output}")
  endif()
  message(STATUS "lintian found nothing to complain about in ${packages}")
  # Packaged binaries carry no run path: the libraries are found where the system looks.
  set(ENV{LD_LIBRARY_PATH} ${root}/usr/${LIBDIR})
  # The Designer plugin is where Designer looks, and finds the package library of its own root.
  if(DESIGNER_PLUGIN_DIR)
    set(plugin ${root}/usr/${DESIGNER_PLUGIN_DIR}/libquindle_designer.so)
    run("Listing the libraries the Designer plugin loads" ldd ${plugin})
    set(library libQuindlePackage.so.${VERSION_MAJOR})
    string(REGEX MATCH "${library} => ([^ \n]*)" found "${output}")
    set(loaded "${CMAKE_MATCH_1}")
    if(loaded)
      file(REAL_PATH "${loaded}" loaded)
    endif()
    file(REAL_PATH ${root}/usr/${LIBDIR}/${library} packaged)
    if(NOT loaded STREQUAL packaged)
      message(FATAL_ERROR "The packaged Designer plugin loads '${loaded}', not ${packaged}:\n${output}")
    endif()
  endif()
  set(prefix ${root}/usr)
  run("Running the packaged quindle-view" ${prefix}/bin/quindle-view ${CONSUMER_DIR}/expected-output.txt)
  build_cmake_consumer(-DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  build_pkgconfig_consumer(${prefix}/${LIBDIR}/pkgconfig ${prefix}/${LIBDIR})
else()
  message(FATAL_ERROR "Unknown MODE '${MODE}'")
endif()
