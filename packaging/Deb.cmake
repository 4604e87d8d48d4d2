# The Debian package, built by scripts/package.sh (cpack -G DEB on a build configured for it).
# Its dependencies are those of the binaries (dpkg-shlibdeps) and what the program needs besides:
# the fonts the layout is drawn for; Qt's Wayland platform is recommended (X11 needs none).

set(VELLITOR_MAINTAINER "The Vellitor developers <vellitor@users.noreply.github.com>")

# Debian wants the copyright and the changelog with every package.
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog
               @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz
  COMMAND sh -c "gzip -9nc \"$1\" >\"$2\"" sh ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog
          ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog VERBATIM)
add_custom_target(vellitor_deb_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/deb/copyright ${CMAKE_CURRENT_BINARY_DIR}/deb/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellitor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/deb/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vellitor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELLITOR_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELLITOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens a memo where no text editor is installed and none was chosen.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-mincho, fonts-ipafont-gothic, xdg-utils")
# Qt's own dialogs (files, fonts, printers) in Japanese; the window in a Wayland session; a text
# editor for the memos (the program looks for these).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, qt6-wayland, mousepad | gnome-text-editor | gedit | kate | kwrite | pluma | featherpad | geany")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "lister of memo files that shows the start of their text
Vellitor lists the short text files (memos) of one folder at a time: for each
file its name, its size, date and time, and the start of its text on one line,
so that you see what each memo says without opening it. From the same window
you make new memos named after the date, open them in your editor, rename,
copy, move and delete them, and print the list or write it to a text file.
.
Memos may be Shift-JIS or UTF-8. The menus and messages are in Japanese. The
command vellitor-list writes the same list on the command line.")
include(CPack)
