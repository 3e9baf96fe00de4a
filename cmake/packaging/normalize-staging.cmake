# Before cpack packs: modes and times of the staged files that do not depend
# on who builds them, or when. The directories that the install makes on the
# way follow the umask, so every mode is set here, 0755 for directories and
# programs, 0644 for the rest; and every file takes the date of the build,
# since rpmbuild only brings later times down to it and a build tree can
# hold files older than the commit.

file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}")
        continue()
    elseif(IS_DIRECTORY "${entry}")
        file(CHMOD "${entry}" PERMISSIONS
            OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        execute_process(COMMAND test -x "${entry}" RESULT_VARIABLE not_executable)
        if(not_executable)
            file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        else()
            file(CHMOD "${entry}" PERMISSIONS
                OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
    endif()
endforeach()
execute_process(
    COMMAND touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${entries}
    COMMAND_ERROR_IS_FATAL ANY)
