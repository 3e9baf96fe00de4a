# What an install put in place, for the uninstall to take away that alone:
# each file as it was written, DESTDIR and all, with its SHA-256
# ("SHA256  PATH" a line), in a record of its own per DESTDIR in the build
# tree, so that an uninstall takes away only what was installed into its
# own DESTDIR. The install rules (CMakeLists.txt) call the functions; run
# as a script in the build tree, this file is the uninstall.

# The record of this run's DESTDIR in the build tree BINARY_DIR; a DESTDIR
# of "/", or with a slash at its end, puts the files where one without it
# does.
function(w1_101166_install_record_file binary_dir var)
    string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
    string(SHA256 key "${destdir}")
    string(SUBSTRING "${key}" 0 16 key)
    set(${var} "${binary_dir}/install-record-${key}.txt" PARENT_SCOPE)
    set(W1_101166_DESTDIR "${destdir}" PARENT_SCOPE)
endfunction()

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

# After: an earlier install's lines stay, and the uninstall reads from the
# end, so that a file installed again is held to its last hash.
function(w1_101166_install_record binary_dir)
    w1_101166_install_record_file("${binary_dir}" record)
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        file(SHA256 "${W1_101166_DESTDIR}${file}" hash)
        file(APPEND "${record}" "${hash}  ${W1_101166_DESTDIR}${file}\n")
    endforeach()
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    return()
endif()
cmake_policy(VERSION 3.25)
# The uninstall: a file changed since, or now a link or a folder, is the
# user's, and is left, with a line naming it. Folders stay: the install
# may have found them there.
w1_101166_install_record_file("${CMAKE_BINARY_DIR}" record)
if(NOT EXISTS "${record}")
    message(FATAL_ERROR " Nothing to uninstall: ${record} is missing, so this tree was not installed with DESTDIR=${W1_101166_DESTDIR}")
endif()
# A line a file: the install refused what a line or a list cannot hold.
# (file(STRINGS) would drop the bytes of a letter beyond ASCII.)
file(READ "${record}" lines)
string(REGEX REPLACE "\n$" "" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
list(REVERSE lines)
set(seen "")
foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 0 64 recorded)
    string(SUBSTRING "${line}" 66 -1 file)
    if(file IN_LIST seen OR NOT (EXISTS "${file}" OR IS_SYMLINK "${file}"))
        continue()
    endif()
    list(APPEND seen "${file}")
    set(hash "")
    if(NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
        file(SHA256 "${file}" hash)
    endif()
    if(hash STREQUAL recorded)
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    else()
        message(NOTICE "uninstall: left ${file}, which was changed since the install")
    endif()
endforeach()
file(REMOVE "${record}")
