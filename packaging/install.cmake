# Installing Scrivlet the Debian way: the program and its readme in a
# private program folder (the About box reads the readme from the program's
# folder), a relative link to it in bin, a desktop entry, an icon, AppStream
# metainfo, a manual page, the copyright and changelog. debian/ builds the
# .deb of the same through these rules (dpkg-buildpackage), and holds the
# copyright, changelog and lintian overrides both install.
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
set(SCRIVLET_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/debian")
install(FILES "${SCRIVLET_DEBIAN_DIR}/copyright" DESTINATION ${SCRIVLET_DOC_DIR})
install(FILES "${SCRIVLET_DEBIAN_DIR}/scrivlet.lintian-overrides" DESTINATION share/lintian/overrides RENAME scrivlet)

# The manual page and the changelog go compressed as Debian has them: gzip
# at its best, without a name or time stamp, so that each build gives the
# same bytes.
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(doc "${CMAKE_CURRENT_LIST_DIR}/scrivlet.1" "${SCRIVLET_DEBIAN_DIR}/changelog")
    get_filename_component(name "${doc}" NAME)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}")
    add_custom_command(OUTPUT "${out}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${doc}" "${out}"
        COMMAND "${GZIP}" -9nf "${out}"
        DEPENDS "${doc}"
        VERBATIM)
    list(APPEND compressed "${out}.gz")
endforeach()
add_custom_target(scrivlet_docs ALL DEPENDS ${compressed})
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/scrivlet.1.gz" DESTINATION share/man/man1)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz" DESTINATION ${SCRIVLET_DOC_DIR})

# The package's version is the changelog's, so the two cannot drift apart.
file(STRINGS "${SCRIVLET_DEBIAN_DIR}/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^scrivlet \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog starts with '${changelog_head}', not version ${PROJECT_VERSION}")
endif()
