# Installing Scrivlet the Debian way: the program and its readme in a
# private program folder (the About box reads the readme from the program's
# folder), a relative link to it in bin, a desktop entry and an icon; and a
# .deb of the same through CPack (cpack -G DEB).
set(SCRIVLET_PROGRAM_DIR lib/scrivlet)
install(TARGETS scrivlet RUNTIME DESTINATION ${SCRIVLET_PROGRAM_DIR})
install(FILES "${PROJECT_SOURCE_DIR}/readme.txt" DESTINATION ${SCRIVLET_PROGRAM_DIR})
# Relative, so that it points into the same tree under any prefix or DESTDIR.
file(CREATE_LINK ../${SCRIVLET_PROGRAM_DIR}/scrivlet "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-bin-link" SYMBOLIC)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-bin-link" DESTINATION bin RENAME scrivlet)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/scrivlet.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/scrivlet.svg" DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivlet)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Varnholt")
set(CPACK_PACKAGE_CONTACT "Varnholt <support@varnholt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Single-document plain-text editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Scrivlet holds one document at a time and saves it as plain text. It remembers its window, font, colours and recent files between runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# The packages of the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
