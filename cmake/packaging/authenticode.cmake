# Where the releaser names a code-signing certificate, authenticode-sign,
# beside this file, which says what the releaser names, signs the Windows
# program with Authenticode, each file verified against the releaser's
# root before it is kept: run by cpack before it packs, each staged .exe,
# and after, each .msi it made; so that every package, its checksum and
# its SBOM are of the signed program. None named, nothing changes.

if("$ENV{W1_101166_AUTHENTICODE_CERT}$ENV{W1_101166_AUTHENTICODE_KEY}$ENV{W1_101166_AUTHENTICODE_PKCS12}" STREQUAL "")
    return()
endif()
if(DEFINED CPACK_PACKAGE_FILES)
    set(files "${CPACK_PACKAGE_FILES}")
    list(FILTER files INCLUDE REGEX "[.]msi$")
else()
    file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
endif()
if(files)
    execute_process(
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/authenticode-sign" ${files}
        RESULT_VARIABLE failed
        ERROR_VARIABLE why
        ERROR_STRIP_TRAILING_WHITESPACE)
endif()
# An .msi that could not be signed is not left as if it were; the leading
# blank keeps CMake from wrapping the one line.
if(failed)
    if(DEFINED CPACK_PACKAGE_FILES)
        file(REMOVE ${files})
    endif()
    message(FATAL_ERROR " ${why}")
endif()
