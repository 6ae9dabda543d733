# The install, as a desktop sees it: into a temporary DESTDIR, then checked (check-install.sh).
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI AND TARGET cp_icons)
  string(REPLACE ";" " " sizes "${CP_ICON_SIZES}")
  add_test(NAME install_into_destdir
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-install.sh ${CMAKE_BINARY_DIR} ${CP_APP_ID} "${sizes}")
  set_tests_properties(install_into_destdir PROPERTIES LABELS sdl ENVIRONMENT "CMAKE=${CMAKE_COMMAND}")
else()
  message(WARNING "appstreamcli not found (Debian package appstream): the install is not checked")
endif()
