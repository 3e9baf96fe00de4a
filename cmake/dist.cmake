# The source release, GNU-style, in any configured tree:
#
#   cmake --build BUILD --target dist       BUILD/w1-101166-VERSION.tar.gz and
#                                           its .sha256 (dist-archive.cmake)
#   cmake --build BUILD --target distcheck  holds that archive against the
#                                           commit (dist-compare.py), builds and
#                                           checks a tree from it against BUILD
#                                           (distcheck.cmake)

set(W1_101166_DIST_NAME "${W1_101166_PACKAGE_NAME}-${PROJECT_VERSION}")

add_custom_target(dist
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
        "-DNAME=${W1_101166_DIST_NAME}" "-DFALLBACK_EPOCH=${W1_101166_SOURCE_DATE_EPOCH}"
        -P "${CMAKE_CURRENT_LIST_DIR}/dist-archive.cmake"
    VERBATIM USES_TERMINAL)

# What configures another tree like this one: cmake/configure-args.cmake.
include("${CMAKE_CURRENT_LIST_DIR}/configure-args.cmake")

list(JOIN W1_101166_RELEASER_VARIABLES " " releaser_variables)
add_custom_target(distcheck
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
        "-DNAME=${W1_101166_DIST_NAME}" "-DCONFIG=$<CONFIG>" "-DPROGRAM=$<TARGET_FILE:W1_101166>"
        "-DARGS_FILE=${W1_101166_CONFIGURE_ARGS}" "-DEPOCH=${W1_101166_SOURCE_DATE_EPOCH}"
        "-DPYTHON=${W1_101166_PYTHON}" "-DRELEASER_VARIABLES=${releaser_variables}"
        -P "${CMAKE_CURRENT_LIST_DIR}/distcheck.cmake"
    VERBATIM USES_TERMINAL)
# The archive, and the program and packages of this tree to compare with.
add_dependencies(distcheck dist W1_101166)
if(TARGET manual_page)
    add_dependencies(distcheck manual_page)
endif()
