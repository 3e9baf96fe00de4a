# What a user gets from `cmake --install`: the program in bin/ and, on
# Linux, its manual page in share/man/man1; and an uninstall target that
# takes them away again. What the packages carry besides is
# cmake/packaging/packaging.cmake's.

include(GNUInstallDirs)

install(TARGETS W1_101166 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(NOT WIN32)
    install(FILES "${W1_101166_MANUAL_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()

add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    VERBATIM)
