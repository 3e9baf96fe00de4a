# The source release, GNU-style, in any configured tree:
#
#   cmake --build BUILD --target dist       BUILD/w1-101166-VERSION.tar.gz and
#                                           its .sha256 (dist-archive.cmake)
#   cmake --build BUILD --target distcheck  builds and checks a tree from that
#                                           archive against BUILD (distcheck.cmake)

set(W1_101166_DIST_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}")

add_custom_target(dist
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
        "-DNAME=${W1_101166_DIST_NAME}" "-DFALLBACK_EPOCH=${W1_101166_SOURCE_DATE_EPOCH}"
        -P "${CMAKE_CURRENT_LIST_DIR}/dist-archive.cmake"
    VERBATIM USES_TERMINAL)

# What configures a tree from the archive like this one, one argument a
# line: what decides the program's bytes (generator, configuration,
# compiler or toolchain, C library, flags) and which suites it gets. A
# toolchain file of this source tree is taken from the unpacked one.
set(args -G "${CMAKE_GENERATOR}")
if(CMAKE_GENERATOR_PLATFORM)
    list(APPEND args -A "${CMAKE_GENERATOR_PLATFORM}")
endif()
if(CMAKE_GENERATOR_TOOLSET)
    list(APPEND args -T "${CMAKE_GENERATOR_TOOLSET}")
endif()
if(CMAKE_CONFIGURATION_TYPES)
    list(JOIN CMAKE_CONFIGURATION_TYPES "\\;" configurations)
    list(APPEND args "-DCMAKE_CONFIGURATION_TYPES=${configurations}")
else()
    list(APPEND args "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}")
endif()
if(CMAKE_TOOLCHAIN_FILE)
    file(REAL_PATH "${CMAKE_TOOLCHAIN_FILE}" toolchain BASE_DIRECTORY "${PROJECT_BINARY_DIR}")
    file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_dir)
    file(RELATIVE_PATH relative "${source_dir}" "${toolchain}")
    if(NOT relative MATCHES "^\\.\\./")
        set(toolchain "@W1_SOURCE@/${relative}")
    endif()
    list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${toolchain}")
elseif(DEFINED W1_101166_COMPILER)
    list(JOIN W1_101166_COMPILER "\\;" compiler)
    list(APPEND args "-DCMAKE_CXX_COMPILER=${compiler}")
else()
    list(APPEND args "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}")
endif()
foreach(variable IN ITEMS W1_101166_LIBC W1_101166_SANITIZE W1_101166_DEBIAN_ARCH
        CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
        CMAKE_COMPILE_WARNING_AS_ERROR CMAKE_EXPORT_COMPILE_COMMANDS BUILD_TESTING)
    if(DEFINED ${variable})
        list(APPEND args "-D${variable}=${${variable}}")
    endif()
endforeach()
if(W1_101166_LIBC STREQUAL "musl" AND NOT W1_101166_MUSL_NATIVE)
    list(APPEND args
        "-DW1_101166_MUSL_INCLUDE_DIR=${W1_101166_MUSL_INCLUDE_DIR}"
        "-DW1_101166_MUSL_LIBRARY_DIR=${W1_101166_MUSL_LIBRARY_DIR}")
endif()
list(JOIN args "\n" args)
string(REPLACE "\\;" ";" args "${args}")
set(W1_101166_DISTCHECK_ARGS "${PROJECT_BINARY_DIR}/distcheck-args")
file(WRITE "${W1_101166_DISTCHECK_ARGS}" "${args}\n")

add_custom_target(distcheck
    COMMAND "${CMAKE_COMMAND}"
        "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}" "-DBINARY_DIR=${PROJECT_BINARY_DIR}"
        "-DNAME=${W1_101166_DIST_NAME}" "-DCONFIG=$<CONFIG>" "-DPROGRAM=$<TARGET_FILE:W1_101166>"
        "-DARGS_FILE=${W1_101166_DISTCHECK_ARGS}" "-DEPOCH=${W1_101166_SOURCE_DATE_EPOCH}"
        "-DTESTING=${BUILD_TESTING}"
        -P "${CMAKE_CURRENT_LIST_DIR}/distcheck.cmake"
    VERBATIM USES_TERMINAL)
# The archive, and the program and packages of this tree to compare with.
add_dependencies(distcheck dist W1_101166)
if(TARGET package_files)
    add_dependencies(distcheck package_files)
endif()
