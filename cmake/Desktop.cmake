# SPDX-License-Identifier: MIT
# quindle-edit on the desktop: its menu entry (share/applications), its icon in SVG and in PNG
# sizes rendered from the SVG at build time (share/icons/hicolor) and its AppStream metainfo
# (share/metainfo), under the id invalid.quindle.edit.
if(NOT TARGET quindle-edit)
  return()
endif()
set(QUINDLE_DESKTOP_ID invalid.quindle.edit)
set(_quindle_desktop_src ${PROJECT_SOURCE_DIR}/apps/quindle-edit/desktop)
set(QUINDLE_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)
find_program(QUINDLE_RSVG_CONVERT rsvg-convert)
if(NOT QUINDLE_RSVG_CONVERT)
  quindle_part(NAME "desktop entry, icons, AppStream metainfo" MISSING "needs rsvg-convert (Debian: librsvg2-bin)")
  return()
endif()

configure_file(${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.metainfo.xml.in
  ${QUINDLE_DESKTOP_DIR}/${QUINDLE_DESKTOP_ID}.metainfo.xml @ONLY)
set(_quindle_icons "")
foreach(_size IN ITEMS 16 22 24 32 48 64 128 256)
  set(_png ${QUINDLE_DESKTOP_DIR}/icons/${_size}x${_size}/${QUINDLE_DESKTOP_ID}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUINDLE_DESKTOP_DIR}/icons/${_size}x${_size}
    COMMAND ${QUINDLE_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.svg
    DEPENDS ${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.svg
    VERBATIM)
  list(APPEND _quindle_icons ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps COMPONENT Programs)
endforeach()
add_custom_target(quindle_icons ALL DEPENDS ${_quindle_icons})

install(FILES ${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Programs)
install(FILES ${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Programs)
install(FILES ${QUINDLE_DESKTOP_DIR}/${QUINDLE_DESKTOP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT Programs)
quindle_part(NAME "desktop entry, icons, AppStream metainfo" BUILT)

# The metainfo and the menu entry pass their validators; a hint or an info is no failure.
if(QUINDLE_BUILD_TESTS)
  find_program(QUINDLE_APPSTREAMCLI appstreamcli)
  find_program(QUINDLE_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(NOT QUINDLE_APPSTREAMCLI OR NOT QUINDLE_DESKTOP_FILE_VALIDATE)
    quindle_part(NAME "desktop files test" MISSING "needs appstreamcli and desktop-file-validate (Debian: appstream desktop-file-utils)")
  else()
    add_test(NAME Desktop.MetainfoIsValidAppStream
      COMMAND ${QUINDLE_APPSTREAMCLI} validate --no-net --explain ${QUINDLE_DESKTOP_DIR}/${QUINDLE_DESKTOP_ID}.metainfo.xml)
    add_test(NAME Desktop.MenuEntryIsValid
      COMMAND ${QUINDLE_DESKTOP_FILE_VALIDATE} ${_quindle_desktop_src}/${QUINDLE_DESKTOP_ID}.desktop)
    set_tests_properties(Desktop.MenuEntryIsValid PROPERTIES FAIL_REGULAR_EXPRESSION "error:|warning:")
    quindle_part(NAME "desktop files test" BUILT)
  endif()
endif()
unset(_quindle_desktop_src)
unset(_quindle_icons)
unset(_size)
unset(_png)
