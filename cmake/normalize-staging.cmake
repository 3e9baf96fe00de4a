# Modes and times in the packages that do not depend on who builds them,
# or when. cpack runs this twice for each kind of package.
#
# Before packing: the directories that the install makes on the way follow
# the umask, so every mode is set here, 0755 for directories and programs,
# 0644 for the rest; and every file takes the date of the build, since
# rpmbuild only brings later times down to it and a build tree can hold
# files older than the commit.
#
# After packing: the .deb's ar archive takes the modes of the member files
# (debian-binary, control.tar.gz, data.tar.gz) that cpack made under the
# umask; they are set to 0644 in the archive's headers.

if(DEFINED CPACK_PACKAGE_FILES)
    foreach(package IN LISTS CPACK_PACKAGE_FILES)
        if(NOT package MATCHES "\\.deb$")
            continue()
        endif()
        file(SIZE "${package}" package_size)
        set(offset 8) # past "!<arch>\n"
        while(offset LESS package_size)
            # A member's header: name 16, date 12, uid 6, gid 6, mode 8,
            # size 10 and 2 bytes of magic, all in ASCII.
            math(EXPR mode_offset "${offset} + 40")
            math(EXPR size_offset "${offset} + 48")
            file(READ "${package}" member_size OFFSET ${size_offset} LIMIT 10)
            string(STRIP "${member_size}" member_size)
            execute_process(
                COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=$2 conv=notrunc status=none"
                        sh "${package}" ${mode_offset}
                COMMAND_ERROR_IS_FATAL ANY)
            # Members start on even offsets.
            math(EXPR offset "${offset} + 60 + ${member_size} + (${member_size} % 2)")
        endwhile()
    endforeach()
    return()
endif()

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
