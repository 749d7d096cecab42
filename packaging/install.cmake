# Installing Scrivlet the Debian way: the program and its readme in a
# private program folder (the About box reads the readme from the program's
# folder), a relative link to it in bin, a desktop entry, an icon, AppStream
# metainfo, a manual page, the copyright and changelog; and a .deb of the
# same through CPack (cpack -G DEB; packaging/build-deb.sh builds it with
# Debian's compiler and linker flags).
set(SCRIVLET_PROGRAM_DIR lib/scrivlet)
set(SCRIVLET_DOC_DIR share/doc/scrivlet)
install(TARGETS scrivlet RUNTIME DESTINATION ${SCRIVLET_PROGRAM_DIR})
# A stripped install (the package's) also drops the compilers' version texts
# in .comment, as Debian's own packages do.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SCRIVLET_PROGRAM_DIR}/scrivlet\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(FILES "${PROJECT_SOURCE_DIR}/readme.txt" DESTINATION ${SCRIVLET_PROGRAM_DIR})

# Relative links, so that they point into the same tree under any prefix or
# DESTDIR. The readme's link in the documentation folder leaves the About
# box its text on a system that does not install /usr/share/doc.
file(CREATE_LINK ../${SCRIVLET_PROGRAM_DIR}/scrivlet "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-bin-link" SYMBOLIC)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-bin-link" DESTINATION bin RENAME scrivlet)
file(CREATE_LINK ../../../${SCRIVLET_PROGRAM_DIR}/readme.txt "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-readme-link" SYMBOLIC)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/scrivlet-readme-link" DESTINATION ${SCRIVLET_DOC_DIR} RENAME readme.txt)

install(FILES "${CMAKE_CURRENT_LIST_DIR}/example.varnholt.scrivlet.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/scrivlet.svg" DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/example.varnholt.scrivlet.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" DESTINATION ${SCRIVLET_DOC_DIR})
install(FILES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides" DESTINATION share/lintian/overrides RENAME scrivlet)

# The manual page and the changelog go compressed as Debian has them: gzip
# at its best, without a name or time stamp, so that each build gives the
# same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(doc scrivlet.1 changelog)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/packaging/${doc}")
    add_custom_command(OUTPUT "${out}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_LIST_DIR}/${doc}" "${out}"
        COMMAND "${GZIP}" -9nf "${out}"
        DEPENDS "${CMAKE_CURRENT_LIST_DIR}/${doc}"
        VERBATIM)
    list(APPEND compressed "${out}.gz")
endforeach()
add_custom_target(scrivlet_docs ALL DEPENDS ${compressed})
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/scrivlet.1.gz" DESTINATION share/man/man1)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${SCRIVLET_DOC_DIR})

# The package's version is the changelog's, so the two cannot drift apart.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^scrivlet \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}', not version ${PROJECT_VERSION}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scrivlet)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Varnholt")
set(CPACK_PACKAGE_CONTACT "Varnholt <support@varnholt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "single-document plain-text editor")
# Debian's extended description: lines within 80 columns, paragraphs apart
# (CPack indents them and marks the empty line).
set(CPACK_PACKAGE_DESCRIPTION [[
Scrivlet is a small editor for plain text on the desktop, built on Qt 6
and QScintilla. It holds one document at a time and saves it as plain
text, replacing a file only once the whole new text is on disk, or, where
the file must be written in place, keeping a copy of its old text until
then, so that a save that fails leaves the file as it was.

While the document has unsaved changes, Scrivlet keeps a recovery copy of
its text and offers it at the next start after a crash. It remembers its
window, font, colours and recent files between runs, reads documents in a
legacy code page as well as in UTF-8, and prints the text word-wrapped in
its own font.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.varnholt.example/scrivlet/")
# The packages of the libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
