# The source release, GNU-style: `--target dist` makes BUILD/NAME.tar.gz
# and its .sha256 (dist-archive.cmake), `--target distcheck` builds and
# checks a tree from it against BUILD (distcheck.cmake).

set(dist_name "${W1_101166_PACKAGE_NAME}-${PROJECT_VERSION}")
add_custom_target(dist
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
        "-DBINARY_DIR=${PROJECT_BINARY_DIR}" "-DNAME=${dist_name}"
        -P "${CMAKE_CURRENT_LIST_DIR}/dist-archive.cmake"
    VERBATIM USES_TERMINAL)

# The tree from the archive is configured by this tree's preset,
# W1_101166_PRESET (CMakePresets.json sets it), and dated by the commit's
# time that the archive carries, which SOURCE_DATE_EPOCH would hide. The
# packages compared are unsigned, as anyone but the releaser makes them.
set(distcheck_unset SOURCE_DATE_EPOCH ${W1_101166_RELEASER_VARIABLES})
list(TRANSFORM distcheck_unset PREPEND "--unset=")
add_custom_target(distcheck
    COMMAND "${CMAKE_COMMAND}" -E env ${distcheck_unset}
        "${CMAKE_COMMAND}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}" "-DNAME=${dist_name}"
        "-DPROGRAM=$<TARGET_FILE:W1_101166>" "-DPRESET=${W1_101166_PRESET}"
        -P "${CMAKE_CURRENT_LIST_DIR}/distcheck.cmake"
    VERBATIM USES_TERMINAL)
# The archive, and the program and packages of this tree to compare with.
add_dependencies(distcheck dist W1_101166)
if(TARGET manual_page)
    add_dependencies(distcheck manual_page)
endif()
