# Mandolo as an installed program: where `cmake --install` puts each part (the usual Linux tree under the prefix),
# and the Debian package CPack makes of it (`cpack -G DEB`, scripts/package.sh).
include(GNUInstallDirs)

set(app_id org.mandolo.Mandolo)
set(desktop_src ${PROJECT_SOURCE_DIR}/deploy/desktop)

install(TARGETS mandolo mandolo-cli mandolo-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program of all mandolo-cli commands, which mandolo-cli starts (not run by hand).
install(TARGETS mandolo-cli-all RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mandolo)
# The sample data a new data folder starts with; the program looks for it in ../share/mandolo/ of its bin folder.
install(DIRECTORY ${PROJECT_BINARY_DIR}/src/deployz/ DESTINATION ${CMAKE_INSTALL_DATADIR}/mandolo/deployz)
install(FILES ${desktop_src}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_src}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop_src}/${app_id}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS MANDOLO_ICON_SIZES)
    install(FILES ${PROJECT_BINARY_DIR}/src/pictures/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${app_id}.png)
endforeach()
install(FILES ${desktop_src}/mandolo-service.service DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mandolo/examples)

# Manual pages, compressed as the manual reader finds them (the same bytes on every build: no name or time stamp).
set(man_pages "")
foreach(page mandolo-cli.1 mandolo-service.1)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/deploy/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/deploy/man/${page}
        COMMENT "Compressing the manual page ${page}")
    list(APPEND man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mandolo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Mandolo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kitchen planner: cookbooks, meal planning and a shopping list by shop")
# The long description in lines a package manager shows as they are.
set(CPACK_PACKAGE_DESCRIPTION "Mandolo keeps cookbooks of dishes, plans what you will cook for how many
persons, and makes a shopping list walked shop by shop and aisle by aisle,
to print, mail or tick off on a phone. Dutch user interface and help.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Mandolo developers <mandolo@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://mandolo.example/) # a reserved name until there is a public site
# The libraries the programs link come from dpkg-shlibdeps; what Qt and the desktop load at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-crosextra-carlito, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
include(CPack)
