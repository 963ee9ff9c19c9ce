# Installing and packaging: the three programs, the desktop entry, the icons
# in the hicolor theme, the AppStream metainfo, the man pages, the bash
# completion of k360ctl and the documents in their standard places;
# `cpack -G DEB` makes a Debian package of them (scripts/package).
include(GNUInstallDirs)

set(K360_APP_ID org.k360config.k360)
install(TARGETS k360 k360sim k360ctl RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/${K360_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/${K360_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon as the dialog draws it, at every size of the hicolor theme, and
# its drawing as SVG.
set(K360_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(k360-render-icon res/render_icon.cpp)
target_link_libraries(k360-render-icon PRIVATE k360qt)
set(K360_ICONS)
foreach(size ${K360_ICON_SIZES})
  list(APPEND K360_ICONS ${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/k360.png)
endforeach()
add_custom_command(OUTPUT ${K360_ICONS}
                   COMMAND k360-render-icon ${CMAKE_BINARY_DIR}/icons ${K360_ICON_SIZES}
                   DEPENDS k360-render-icon VERBATIM)
add_custom_target(icons ALL DEPENDS ${K360_ICONS})
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES res/k360.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(FILES res/completion/k360ctl DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Man pages and the changelog compressed, as Debian keeps them (gzip -n: no
# time stamp, the same bytes at every build).
set(K360_GZIPPED)
function(k360_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory gz
                     COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  set(K360_GZIPPED ${K360_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
foreach(page k360.1 k360sim.1 k360ctl.1)
  k360_gzip(res/man/${page} ${CMAKE_BINARY_DIR}/gz/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/gz/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
k360_gzip(res/debian/changelog ${CMAKE_BINARY_DIR}/gz/changelog.gz)
add_custom_target(gzipped ALL DEPENDS ${K360_GZIPPED})

# /usr/share/doc/k360/: the guides (the dialog's 使用说明 opens the Chinese
# one there), the copyright and the changelog.
set(K360_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/k360)
install(FILES README.zh-CN.md README.md res/debian/copyright ${CMAKE_BINARY_DIR}/gz/changelog.gz
        DESTINATION ${K360_DOC_DIR})

set(CPACK_PACKAGE_NAME k360)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "K360 Config developers <k360@k360config.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial terminal and configuration panel for a UHF data radio")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "One dialog window with a Chinese interface (ORVELIX-K360): a serial\n"
       "terminal, and the configuration panel of a UHF data-radio modem on the\n"
       "same port. k360ctl does what the panel does from the command line, for\n"
       "many radios at once; k360sim is a simulated radio on a pseudo-terminal,\n"
       "to try the programs without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the programs link (Qt, the C++ runtime) come from
# dpkg-shlibdeps; what they load at run time is named here: the Chinese font,
# Qt's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
# The system's words in the boxes are Chinese where glibc's catalogue and a
# zh_CN.UTF-8 locale are installed, English otherwise.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libc-l10n, locales-all | locales")
set(CPACK_GENERATOR DEB)
include(CPack)
