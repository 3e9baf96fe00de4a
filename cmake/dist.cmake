# The source release, GNU-style:
#
#   cmake --build BUILD --target dist       BUILD/w1-101166-VERSION.tar.gz and
#                                           its .sha256, git archive of the
#                                           commit (dist-archive.cmake)
#   cmake --build BUILD --target distcheck  builds and checks a tree from it
#                                           against BUILD (distcheck.cmake)

set(W1_101166_DIST_NAME "${W1_101166_PACKAGE_NAME}-${PROJECT_VERSION}")

add_custom_target(dist
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
        "-DNAME=${W1_101166_DIST_NAME}"
        -P "${CMAKE_CURRENT_LIST_DIR}/dist-archive.cmake"
    VERBATIM USES_TERMINAL)

# The preset this tree was configured with (CMakePresets.json sets it), by
# which distcheck configures the tree from the archive.
set(W1_101166_PRESET "" CACHE STRING "The configure preset of this tree; empty, none")

list(JOIN W1_101166_RELEASER_VARIABLES " " releaser_variables)
add_custom_target(distcheck
    COMMAND "${CMAKE_COMMAND}"
        "-DBINARY_DIR=${PROJECT_BINARY_DIR}" "-DNAME=${W1_101166_DIST_NAME}" "-DCONFIG=$<CONFIG>"
        "-DPROGRAM=$<TARGET_FILE:W1_101166>" "-DPRESET=${W1_101166_PRESET}"
        "-DEPOCH=${W1_101166_SOURCE_DATE_EPOCH}" "-DRELEASER_VARIABLES=${releaser_variables}"
        -P "${CMAKE_CURRENT_LIST_DIR}/distcheck.cmake"
    VERBATIM USES_TERMINAL)
# The archive, and the program and packages of this tree to compare with.
add_dependencies(distcheck dist W1_101166)
if(TARGET manual_page)
    add_dependencies(distcheck manual_page)
endif()
