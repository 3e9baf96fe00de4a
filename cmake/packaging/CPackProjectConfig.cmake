# cpack reads this for each kind of package it makes. The leading blank
# of a message keeps CMake from wrapping the one line.

# Each kind takes the program's own files (the component Unspecified) and
# its own, from the tree that CPack's default names. An archive made in
# place of a kind cpack has no generator for is named as the kind.
include("${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake")
if(NOT DEFINED W1_101166_KIND_${CPACK_GENERATOR}_component)
    message(FATAL_ERROR " cmake/packaging/package-kinds.txt has no kind of package ${CPACK_GENERATOR}")
endif()
list(SUBLIST CPACK_INSTALL_CMAKE_PROJECTS 0 2 tree)
set(CPACK_INSTALL_CMAKE_PROJECTS ${tree} Unspecified / ${tree} "${W1_101166_KIND_${CPACK_GENERATOR}_component}" /)
set(CPACK_ARCHIVE_FILE_EXTENSION "${W1_101166_KIND_${CPACK_GENERATOR}_suffix}")

# cpack reads the .deb's files back by their whole path, which it can only
# spell in the locale's character set: in the POSIX one, a path that is
# not ASCII fails later as "Can't lstat". The package presets and the
# project's own packing steps run it with a UTF-8 locale.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_PACKAGE_DIRECTORY MATCHES "[^ -~]")
    execute_process(COMMAND locale charmap OUTPUT_VARIABLE charmap OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT charmap STREQUAL "UTF-8")
        message(FATAL_ERROR " cpack needs a UTF-8 locale to make a .deb in a folder whose path is not ASCII, and the locale's character set is '${charmap}': run it with LC_ALL=C.UTF-8 (${CPACK_PACKAGE_DIRECTORY})")
    endif()
endif()

# Archive times: the date of the build, which its changelogs and manual
# page carry too, not of the packing; and in UTC, since a .zip keeps them
# in local time.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_W1_101166_SOURCE_DATE_EPOCH}")
set(ENV{TZ} UTC0)
