# cpack reads this once for each kind of package it makes, with the
# CPACK_ variables of the build tree set (CPACK_W1_101166_* are ours, from
# packaging.cmake).

# Each kind of package takes the program's own files (the component
# Unspecified) and its own: packaging.cmake says which are which.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(own deb)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(own rpm)
else()
    set(own archive)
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
