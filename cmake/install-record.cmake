# What an install put in place, for the uninstall to take away that alone:
# install-rules.cmake runs these at install time (the component record,
# which cpack's staging leaves out), and uninstall.cmake reads the record.
# Each DESTDIR, and none, has a record of its own: the uninstall takes away
# what was installed into its own DESTDIR, and nothing outside it.
#
# w1_101166_install_record_file(BINARY_DIR VAR): that record, in the build
# tree BINARY_DIR, for this run's DESTDIR (W1_101166_DESTDIR).
# w1_101166_install_check(): before anything is installed, a prefix or a
# DESTDIR that the record could not hold, one file a line, as CMake reads
# it (no newline, ';' or bracket) and writes it (a backslash, which CMake
# turns into a slash), or a DESTDIR that is not a full path, whose files
# the uninstall could not find again, is refused.
# w1_101166_install_record(BINARY_DIR): after, each file installed, as it
# was written (DESTDIR and all), with its SHA-256, is added to the record, a
# line each: "SHA256  PATH".

function(w1_101166_install_record_file binary_dir var)
    # A DESTDIR of "/" or with a slash at its end puts the files where one
    # without it does.
    string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
    set(W1_101166_DESTDIR "${destdir}" PARENT_SCOPE)
    if(destdir STREQUAL "")
        set(${var} "${binary_dir}/install-record.txt" PARENT_SCOPE)
    else()
        string(SHA256 key "${destdir}")
        string(SUBSTRING "${key}" 0 16 key)
        set(${var} "${binary_dir}/install-record-${key}.txt" PARENT_SCOPE)
    endif()
endfunction()

function(w1_101166_install_check)
    foreach(folder IN ITEMS "${CMAKE_INSTALL_PREFIX}" "$ENV{DESTDIR}")
        if(folder MATCHES "[][;\n\\]")
            string(REPLACE "\n" "\\n" shown "${folder}")
            message(FATAL_ERROR " cannot install into ${shown}: a path with a newline, a ';', a bracket or a backslash could not be recorded for the uninstall; nothing was installed")
        endif()
    endforeach()
    if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{DESTDIR}" MATCHES "^/")
        message(FATAL_ERROR " cannot install into DESTDIR $ENV{DESTDIR}, which is not a full path, so the uninstall could not find its files again; nothing was installed")
    endif()
endfunction()

function(w1_101166_install_record binary_dir)
    w1_101166_install_record_file("${binary_dir}" record)
    set(kept "")
    set(written "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        set(file "${W1_101166_DESTDIR}${file}")
        file(SHA256 "${file}" hash)
        list(APPEND written "${file}")
        string(APPEND kept "${hash}  ${file}\n")
    endforeach()
    # An earlier install's files stay recorded, but for those written again.
    if(EXISTS "${record}")
        file(READ "${record}" lines)
        string(REGEX REPLACE "\n$" "" lines "${lines}")
        string(REPLACE "\n" ";" lines "${lines}")
        foreach(line IN LISTS lines)
            string(SUBSTRING "${line}" 66 -1 file)
            list(FIND written "${file}" found)
            if(found LESS 0)
                string(APPEND kept "${line}\n")
            endif()
        endforeach()
    endif()
    file(WRITE "${record}" "${kept}")
endfunction()
