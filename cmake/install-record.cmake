# The install's record, for the uninstall to take away what the install
# put in place and nothing else: "SHA256  PATH" a file, DESTDIR and all, in
# a record of its own per DESTDIR in the build tree. The install rules
# (CMakeLists.txt) call the functions; run as a script in the build tree,
# this file is the uninstall.

# The record of this run's DESTDIR, in BINARY_DIR; a DESTDIR of "/", or
# with a slash at its end, puts the files where one without it does.
macro(w1_101166_record_of binary_dir)
    string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
    string(SHA256 key "${destdir}")
    string(SUBSTRING "${key}" 0 16 key)
    set(record "${binary_dir}/install-record-${key}.txt")
endmacro()

# Before anything is installed, a folder the record could not hold, one
# file a line as CMake reads it (no newline, ';' or bracket) and writes it
# (CMake turns a backslash into a slash), is refused; so is a DESTDIR that
# is not a full path, whose files the uninstall could not find again.
function(w1_101166_install_check)
    foreach(folder IN ITEMS "${CMAKE_INSTALL_PREFIX}" "$ENV{DESTDIR}")
        if(folder MATCHES "[][;\n\\]")
            string(REPLACE "\n" "\\n" shown "${folder}")
            message(FATAL_ERROR " cannot install into ${shown}: a path with a newline, a ';', a bracket or a backslash could not be recorded for the uninstall; nothing was installed")
        endif()
    endforeach()
    if(NOT "$ENV{DESTDIR}" MATCHES "^(/.*)?$")
        message(FATAL_ERROR " cannot install into DESTDIR $ENV{DESTDIR}, which is not a full path, so the uninstall could not find its files again; nothing was installed")
    endif()
endfunction()

# After: the record of the last install into a DESTDIR, which its
# uninstall takes away.
function(w1_101166_install_record binary_dir)
    w1_101166_record_of("${binary_dir}")
    set(lines "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(SHA256 "${destdir}${file}" hash)
        string(APPEND lines "${hash}  ${destdir}${file}\n")
    endforeach()
    file(WRITE "${record}" "${lines}")
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()
cmake_policy(VERSION 3.25)
# The uninstall: a file changed since, or now a link or a folder, is the
# user's, and is left, with a line naming it. Folders stay: the install
# may have found them there.
w1_101166_record_of("${CMAKE_BINARY_DIR}")
if(NOT EXISTS "${record}")
    message(FATAL_ERROR " Nothing to uninstall: ${record} is missing, so this tree was not installed with DESTDIR=${destdir}")
endif()
# A line a file: the install refused what a line or a list cannot hold.
# (file(STRINGS) would drop the bytes of a letter beyond ASCII.)
file(READ "${record}" lines)
string(REGEX REPLACE "\n$" "" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 0 64 recorded)
    string(SUBSTRING "${line}" 66 -1 file)
    set(hash "")
    if(EXISTS "${file}" AND NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
        file(SHA256 "${file}" hash)
    endif()
    if(hash STREQUAL recorded)
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    elseif(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(NOTICE "uninstall: left ${file}, which was changed since the install")
    endif()
endforeach()
file(REMOVE "${record}")
