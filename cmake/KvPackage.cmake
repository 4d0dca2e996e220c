# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package (cpack -G DEB → kelvanto_<version>_amd64.deb).
# The programs, their databases and translations share one program folder
# (lib/kelvanto), as in the build's bin folder; the commands in bin are links into it.
# The program folder may be read-only: settings, requests and downloads go to per-user
# folders.
set(KV_PROGRAM_FOLDER lib/kelvanto)
set(KV_PROGRAMS kelvanto kelvanto-cli kelvanto-devsim lintrace)
install(TARGETS ${KV_PROGRAMS} RUNTIME DESTINATION ${KV_PROGRAM_FOLDER})
install(FILES ${KV_BIN_DIR}/ElectricalDiagrams.db ${KV_BIN_DIR}/Refrigerants.db3 DESTINATION ${KV_PROGRAM_FOLDER})
install(DIRECTORY ${KV_BIN_DIR}/locale DESTINATION ${KV_PROGRAM_FOLDER})
install(FILES ${CMAKE_SOURCE_DIR}/data/kelvanto.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/pictures/program_icon.svg DESTINATION share/icons/hicolor/scalable/apps
        RENAME kelvanto.svg)
foreach(program IN LISTS KV_PROGRAMS)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK \"../${KV_PROGRAM_FOLDER}/${program}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)
  ")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvanto)
set(CPACK_PACKAGE_VENDOR "Orrimet")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configure, monitor and record refrigeration controllers over Modbus")
set(CPACK_PACKAGE_CONTACT "Kelvanto developers <kelvanto@example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Liberation for the wiring diagrams (metrics of the fonts they were laid out with),
# DejaVu as the desktop font of the windows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "socat, xdg-utils")
include(CPack)
