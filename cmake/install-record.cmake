# What an install put in place, for the uninstall to take away that alone:
# install-rules.cmake runs these at install time (the component record,
# which cpack's staging leaves out).
#
# w1_101166_install_check(): before anything is installed, a prefix or a
# DESTDIR whose path the record could not hold, one file a line, as CMake
# reads it (no newline, ';' or bracket), or a DESTDIR that is not a full
# path, whose files the uninstall could not find again, is refused.
# w1_101166_install_record(RECORD): after, each file installed, as it was
# written (DESTDIR and all), with its SHA-256, is added to RECORD, a line
# each: "SHA256  PATH".

function(w1_101166_install_check)
    foreach(folder IN ITEMS "${CMAKE_INSTALL_PREFIX}" "$ENV{DESTDIR}")
        if(folder MATCHES "[][;\n]")
            string(REPLACE "\n" "\\n" shown "${folder}")
            message(FATAL_ERROR " cannot install into ${shown}: a path with a newline, a ';' or a bracket could not be recorded for the uninstall; nothing was installed")
        endif()
    endforeach()
    if(NOT "$ENV{DESTDIR}" STREQUAL "" AND NOT "$ENV{DESTDIR}" MATCHES "^/")
        message(FATAL_ERROR " cannot install into DESTDIR $ENV{DESTDIR}, which is not a full path, so the uninstall could not find its files again; nothing was installed")
    endif()
endfunction()

function(w1_101166_install_record record)
    set(kept "")
    set(written "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
        set(file "$ENV{DESTDIR}${file}")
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
