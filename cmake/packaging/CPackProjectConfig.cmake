# cpack reads this once for each kind of package it makes, with the
# CPACK_ variables of the build tree set (CPACK_W1_101166_* are ours, from
# packaging.cmake).

# Each kind of package takes the program's own files (the component
# Unspecified) and its own, as package-kinds.txt names them.
include("${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake")
w1_101166_package_kind("${CPACK_GENERATOR}" component own)
# An archive generator's file takes the kind's ending: an archive made in
# place of a kind cpack has no generator for is named as the kind.
w1_101166_package_kind("${CPACK_GENERATOR}" suffix CPACK_ARCHIVE_FILE_EXTENSION)
if(CPACK_GENERATOR STREQUAL "DEB")
    # cpack reads the .deb's files back by their whole path, which it can
    # only spell in the locale's character set: in the POSIX one, a path
    # that is not ASCII fails later as "Can't lstat". The package presets
    # and the project's own packing steps run it with a UTF-8 locale. (The
    # leading blank keeps CMake from wrapping the one line.)
    if(CPACK_PACKAGE_DIRECTORY MATCHES "[^ -~]")
        execute_process(COMMAND locale charmap OUTPUT_VARIABLE charmap OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT charmap STREQUAL "UTF-8")
            message(FATAL_ERROR " cpack needs a UTF-8 locale to make a .deb in a folder whose path is not ASCII, and the locale's character set is '${charmap}': run it with LC_ALL=C.UTF-8 (${CPACK_PACKAGE_DIRECTORY})")
        endif()
    endif()
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CPACK_W1_101166_BINARY_DIR};${CPACK_W1_101166_PROJECT};Unspecified;/"
    "${CPACK_W1_101166_BINARY_DIR};${CPACK_W1_101166_PROJECT};${own};/")

# Archive times: the date of the build, not of the packaging run, and in
# UTC, since a .zip keeps them in local time.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_W1_101166_SOURCE_DATE_EPOCH}")
endif()
set(ENV{TZ} UTC0)
