# What configures another tree like this one, from a copy of these sources
# elsewhere (distcheck's unpacked archive, the packages suite's rebuild):
# what decides the program's bytes (generator, configuration, compiler or
# toolchain, C library, flags), which suites it gets, and the Python that
# writes the packages' changelogs, notices and SBOMs. In a file, one
# argument a line, since the compiler and the configurations are lists
# themselves; a toolchain file of this source tree is named from the copy's
# top, @W1_SOURCE@.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")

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
else()
    list(JOIN W1_101166_COMPILER "\\;" compiler)
    list(APPEND args "-DCMAKE_CXX_COMPILER=${compiler}")
endif()
foreach(variable IN ITEMS W1_101166_LIBC W1_101166_SANITIZE W1_101166_DEBIAN_ARCH
        CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
        CMAKE_COMPILE_WARNING_AS_ERROR CMAKE_EXPORT_COMPILE_COMMANDS BUILD_TESTING
        Python3_EXECUTABLE)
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
set(W1_101166_CONFIGURE_ARGS "${PROJECT_BINARY_DIR}/configure-args")
file(WRITE "${W1_101166_CONFIGURE_ARGS}" "${args}\n")

