# Installing and packaging: both programs, the desktop entry, the icon in the
# hicolor theme, the AppStream metainfo and the man pages in their standard
# places; `cpack -G DEB` makes a Debian package of them (scripts/package).
include(GNUInstallDirs)

install(TARGETS k360 k360sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET k360ctl)
  install(TARGETS k360ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES res/k360.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/k360.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps)
install(FILES res/k360.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Man pages compressed, as Debian keeps them (gzip -n: no time stamp, the
# same bytes at every build).
set(K360_MAN_PAGES)
set(K360_MAN_SOURCES k360.1 k360sim.1)
if(TARGET k360ctl)
  list(APPEND K360_MAN_SOURCES k360ctl.1)
endif()
foreach(page ${K360_MAN_SOURCES})
  add_custom_command(OUTPUT man/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E make_directory man
                     COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/res/man/${page} > man/${page}.gz
                     DEPENDS res/man/${page} VERBATIM)
  list(APPEND K360_MAN_PAGES ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${K360_MAN_PAGES})
install(FILES ${K360_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME k360)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "K360 Config developers <k360@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial terminal and configuration panel for a UHF data radio")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "One dialog window with a Chinese interface (ORVELIX-K360): a serial terminal, and the\n"
       "configuration panel of a UHF data-radio modem on the same port. k360sim is a simulated\n"
       "radio on a pseudo-terminal, to try the program without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the programs link (Qt, the C++ runtime) come from
# dpkg-shlibdeps; what they load at run time is named here: the Chinese font,
# Qt's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_GENERATOR DEB)
include(CPack)
