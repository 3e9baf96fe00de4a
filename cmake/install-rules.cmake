# What a user gets: the program in bin/ and, on Linux, its manual page in
# share/man/man1, compressed as Debian's policy asks (gzip -n keeps name and
# time out of the header). Beside them, files for the packages alone, each
# in a component that a plain install leaves out; cmake/packaging.cmake
# picks the ones each kind of package carries.

include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/source-date.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/news.cmake")

install(TARGETS W1_101166 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    VERBATIM)

# The licence at the top of the .tar.gz and the .zip.
install(FILES LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)

if(WIN32)
    return()
endif()

find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(package_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}")

# A file of the build tree, compressed for installing.
function(w1_101166_gzip source output)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${GZIP_EXECUTABLE}" -9nc "${source}" > "${output}"
        DEPENDS "${source}"
        VERBATIM
    )
endfunction()

w1_101166_source_date(W1_101166_SOURCE_DATE "%Y-%m-%d")
configure_file(doc/W1_101166.1.in W1_101166.1 @ONLY)
w1_101166_gzip("${PROJECT_BINARY_DIR}/W1_101166.1" "${PROJECT_BINARY_DIR}/W1_101166.1.gz")
install(FILES "${PROJECT_BINARY_DIR}/W1_101166.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# The .deb: a changelog in Debian's format for a native package, made from
# NEWS.md, and the reasons lintian is told to let a static program pass. Its
# copyright file, with the notices of the code linked in, is
# cmake/third-party.cmake's.
w1_101166_news_changelog(DEBIAN "${PROJECT_BINARY_DIR}/debian/changelog")
w1_101166_gzip("${PROJECT_BINARY_DIR}/debian/changelog" "${PROJECT_BINARY_DIR}/debian/changelog.gz")

file(CONFIGURE OUTPUT debian/lintian-overrides @ONLY CONTENT [=[
# The program is a static PIE: an ELF file of type DYN with no dynamic
# section entries of its own, which lintian takes for a shared library
# that names none of the libraries it needs. It needs none.
@CPACK_PACKAGE_NAME@: shared-library-lacks-prerequisites [usr/bin/W1_101166]
]=])

add_custom_target(package_files ALL DEPENDS
    "${PROJECT_BINARY_DIR}/W1_101166.1.gz" "${PROJECT_BINARY_DIR}/debian/changelog.gz")

install(FILES "${PROJECT_BINARY_DIR}/debian/changelog.gz"
    DESTINATION "${package_doc_dir}" COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_BINARY_DIR}/debian/lintian-overrides"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
    RENAME "${CPACK_PACKAGE_NAME}" COMPONENT deb EXCLUDE_FROM_ALL)

# The .rpm: the licence where RPM-based systems keep licences.
install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/licenses/${CPACK_PACKAGE_NAME}"
    COMPONENT rpm EXCLUDE_FROM_ALL)
