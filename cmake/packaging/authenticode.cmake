# Where the releaser names a code-signing certificate and its key, the
# Windows program is signed with Authenticode by authenticode-sign, beside
# this file, which says what the releaser names and how: run by cpack
# before it packs, each staged .exe, and after, each .msi it made, before
# its checksum and SBOM are made; so that every package, its checksum and
# its SBOM are of the signed program. tools/release tries the key before
# it builds and verifies what this signed; here a key that cannot sign
# stops the packing all the same.
#
# None named, nothing changes: an unsigned package is the same whoever
# packs it.

if("$ENV{W1_101166_AUTHENTICODE_CERT}$ENV{W1_101166_AUTHENTICODE_KEY}$ENV{W1_101166_AUTHENTICODE_PKCS12}" STREQUAL "")
    return()
endif()
if(DEFINED CPACK_PACKAGE_FILES)
    set(files "${CPACK_PACKAGE_FILES}")
    list(FILTER files INCLUDE REGEX "[.]msi$")
else()
    file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
endif()
if(NOT files)
    return()
endif()
execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/authenticode-sign" ${files}
    RESULT_VARIABLE failed
    ERROR_VARIABLE why
    ERROR_STRIP_TRAILING_WHITESPACE)
# The leading blank keeps CMake from wrapping the one line.
if(failed)
    if(DEFINED CPACK_PACKAGE_FILES)
        file(REMOVE ${files})
    endif()
    message(FATAL_ERROR " ${why}")
endif()
