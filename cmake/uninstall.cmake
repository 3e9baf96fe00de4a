# `cmake --build BUILD --target uninstall`: removes each file that an
# install of this tree into the same DESTDIR, or with none, put in place, as
# its record lists them (install-record.cmake), and only where it is still
# the file the install left: one changed since, or now a link or a folder,
# is the user's, and is left, with a line naming it. Folders stay: the
# install may have found them there.

include("${CMAKE_CURRENT_LIST_DIR}/install-record.cmake")
w1_101166_install_record_file("${CMAKE_BINARY_DIR}" record)
if(NOT EXISTS "${record}")
    set(where "")
    if(NOT W1_101166_DESTDIR STREQUAL "")
        set(where " under DESTDIR ${W1_101166_DESTDIR}")
    endif()
    message(FATAL_ERROR " Nothing to uninstall: ${record} is missing, so this tree was not installed${where}")
endif()
# A line a file, whatever bytes its path holds but a newline, a ';', a
# bracket and a backslash, which the install refused.
file(READ "${record}" lines)
string(REGEX REPLACE "\n$" "" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 0 64 recorded)
    string(SUBSTRING "${line}" 66 -1 file)
    if(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}")
        message(NOTICE "uninstall: left ${file}, which is no longer the file the install put there")
    elseif(EXISTS "${file}")
        file(SHA256 "${file}" hash)
        if(hash STREQUAL recorded)
            message(STATUS "Removing ${file}")
            file(REMOVE "${file}")
        else()
            message(NOTICE "uninstall: left ${file}, which was changed since the install")
        endif()
    endif()
endforeach()
file(REMOVE "${record}")
