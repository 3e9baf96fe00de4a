# bin/ for the program and, on Linux, share/man/man1 for its manual page,
# compressed as Debian's policy asks. gzip -n keeps name and time out of
# the header, so the page is the same in every build.

include(GNUInstallDirs)

install(TARGETS W1_101166 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

if(NOT WIN32)
    find_program(GZIP_EXECUTABLE gzip REQUIRED)
    set(man_page "${PROJECT_BINARY_DIR}/W1_101166.1.gz")
    add_custom_command(
        OUTPUT "${man_page}"
        COMMAND "${GZIP_EXECUTABLE}" -9nc "${PROJECT_SOURCE_DIR}/doc/W1_101166.1" > "${man_page}"
        DEPENDS doc/W1_101166.1
        COMMENT "Compressing the manual page"
        VERBATIM
    )
    add_custom_target(man_page ALL DEPENDS "${man_page}")
    install(FILES "${man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
