# Packages: a .deb and a .tar.gz of the Linux program, a .zip of the
# Windows one. `cpack` in a build tree, or the package presets, make them.

set(CPACK_PACKAGE_NAME w1-101166)
set(CPACK_PACKAGE_VENDOR "W1_101166 developers")
set(CPACK_PACKAGE_CONTACT "W1_101166 developers <dev@w1-101166.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print a fixed ten-line profile of one person")
set(CPACK_PACKAGE_DESCRIPTION [=[
W1_101166 writes a fixed profile of one person to standard output and
exits: the given name spelled downwards, one letter a line, the family
name, the nickname and the number No.23, left without a line terminator.
It reads no input and takes no options.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_SYSTEM_NAME "linux-${CMAKE_SYSTEM_PROCESSOR}")
    set(CPACK_GENERATOR "DEB;TGZ")
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
endif()
# A static program: it depends on no shared library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)

# Archive times come from SOURCE_DATE_EPOCH, so that two runs on one commit
# give the same packages: the caller's value if cpack is given one, else
# the time of the commit this tree was configured from.
set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
if(source_date_epoch STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE source_date_epoch
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET
        )
    endif()
endif()
if(source_date_epoch MATCHES "^[0-9]+$")
    set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackSourceDateEpoch.cmake")
    file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" CONTENT [=[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} @source_date_epoch@)
endif()
]=] @ONLY)
endif()

include(CPack)
