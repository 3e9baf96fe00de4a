# What a user gets from `cmake --install`: the program in bin/ and, on
# Linux, its manual page in share/man/man1; and an uninstall target that
# takes them away again. What the packages carry besides is
# cmake/packaging/packaging.cmake's.

include(GNUInstallDirs)

# Before the files, a folder the record cannot hold is refused; after,
# what was installed is recorded for the uninstall. Both are the component
# record, which cpack's staging leaves out.
set(record "include([==[${CMAKE_CURRENT_LIST_DIR}/install-record.cmake]==])")
install(CODE "${record}\nw1_101166_install_check()" COMPONENT record)
install(TARGETS W1_101166 RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(NOT WIN32)
    install(FILES "${W1_101166_MANUAL_PAGE}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
# The record last of all, after every install rule of this folder, those
# written after this file among them.
cmake_language(DEFER CALL install
    CODE "${record}\nw1_101166_install_record([==[${PROJECT_BINARY_DIR}]==])"
    COMPONENT record)

add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" -P "${CMAKE_CURRENT_LIST_DIR}/install-record.cmake"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    VERBATIM)
