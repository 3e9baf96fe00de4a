# Every option of the project, and the facts about this tree that follow
# from them: its C library, whether it builds the hardened program, and
# whether it makes packages. The build flags, the packaging and the choice
# of suites all go by these, so that what a tree builds, packs and tests
# cannot disagree.

include_guard(GLOBAL)

option(BUILD_TESTING "Register the test suites" ON)
option(W1_101166_SANITIZE "Build with AddressSanitizer and UBSan (glibc, dynamically linked)" OFF)

# What a releaser gives through the environment (tools/release --help):
# cpack signs with the keys they name, and tools/release writes the
# manifests for the addresses. The suites, their fixtures and distcheck
# pack with them unset, as anyone else would.
set(W1_101166_RELEASER_VARIABLES W1_101166_SIGNING_KEY W1_101166_AUTHENTICODE_CERT
    W1_101166_AUTHENTICODE_KEY W1_101166_AUTHENTICODE_PKCS12 W1_101166_AUTHENTICODE_PKCS11_MODULE
    W1_101166_AUTHENTICODE_SECRET W1_101166_AUTHENTICODE_TIMESTAMP W1_101166_AUTHENTICODE_ROOT W1_101166_DOWNLOAD_URL W1_101166_HOMEPAGE
    W1_101166_PUBLISHER_URL W1_101166_VERSIONS_URL)

# The C library of the Linux program: musl where it is installed, since its
# static start-up costs a fraction of glibc's; glibc otherwise. Only the
# builder's choice is kept: where none was made, each configure looks
# again, and takes musl once it is installed.
if(NOT WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
    set(W1_101166_LIBC "" CACHE STRING "C library of the Linux program: musl or glibc; empty, musl where it is found and glibc elsewhere")
    set_property(CACHE W1_101166_LIBC PROPERTY STRINGS "" musl glibc)
    if(W1_101166_LIBC STREQUAL "")
        if(W1_101166_MUSL_FOUND AND NOT W1_101166_SANITIZE)
            set(W1_101166_LIBC musl)
        else()
            set(W1_101166_LIBC glibc)
        endif()
    endif()
    if(W1_101166_LIBC STREQUAL "musl")
        if(NOT W1_101166_MUSL_FOUND)
            include("${CMAKE_CURRENT_LIST_DIR}/missing-tool.cmake")
            w1_101166_missing_tool("W1_101166_LIBC is musl, but musl for ${CMAKE_CXX_COMPILER} was not found in ${W1_101166_MUSL_SEARCHED}; set W1_101166_MUSL_INCLUDE_DIR and W1_101166_MUSL_LIBRARY_DIR where it is installed elsewhere")
        endif()
        if(W1_101166_SANITIZE)
            message(FATAL_ERROR "The sanitizers need glibc: configure with -DW1_101166_LIBC=glibc")
        endif()
        message(STATUS "C library: musl, linked statically (${W1_101166_MUSL_LIBRARY_DIR})")
    elseif(W1_101166_LIBC STREQUAL "glibc")
        if(W1_101166_MUSL_FOUND)
            message(STATUS "C library: glibc")
        else()
            message(STATUS "C library: glibc; musl, for a program that starts in a fraction of the time, was not found in ${W1_101166_MUSL_SEARCHED} (install Debian's musl-dev)")
        endif()
    else()
        message(FATAL_ERROR "W1_101166_LIBC is '${W1_101166_LIBC}'; it takes musl or glibc")
    endif()
endif()

# A plain configure with no build type is a release build, not CMake's
# unoptimised empty one.
get_property(W1_101166_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT CMAKE_BUILD_TYPE AND NOT W1_101166_MULTI_CONFIG)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# compile_commands.json, which clang-tidy reads, in every tree whose
# generator can write it, unless the builder turned it off. CMake declares
# the variable empty when neither did.
if("${CMAKE_EXPORT_COMPILE_COMMANDS}" STREQUAL "")
    set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
endif()

# W1_101166_HARDENED_LINUX_BUILD: the tree builds the Linux program
# optimised, hardened and linked as a package would carry it. Its file, its
# rebuild and its packages are checked only here, in a tree of the one
# configuration Release (in any case, as CMake matches it); the Windows
# tree's own suites check the .exe.
string(TOLOWER "${CMAKE_BUILD_TYPE}" build_type)
set(W1_101166_RELEASE_TREE FALSE)
if(NOT W1_101166_MULTI_CONFIG AND build_type STREQUAL "release")
    set(W1_101166_RELEASE_TREE TRUE)
endif()
set(W1_101166_HARDENED_LINUX_BUILD FALSE)
if(NOT WIN32 AND W1_101166_RELEASE_TREE AND NOT W1_101166_SANITIZE)
    set(W1_101166_HARDENED_LINUX_BUILD TRUE)
endif()

# w1_101166_find_texts_python(VARIABLE WHY): the python3 that runs the text
# steps (cmake/packaging/texts) in VARIABLE, found by FindPython3; or, where
# there is none, VARIABLE false and WHY saying so, with the fix.
function(w1_101166_find_texts_python variable why)
    # Debian's python3 before any other: a pyenv or conda python3 first on
    # the PATH would be found first, and has none of Debian's python3-*
    # modules that some steps import (cmake/packaging/texts/run.py).
    if(NOT DEFINED Python3_ROOT_DIR AND NOT DEFINED ENV{Python3_ROOT_DIR})
        set(Python3_ROOT_DIR /usr)
    endif()
    find_package(Python3 COMPONENTS Interpreter)
    set(${why} "" PARENT_SCOPE)
    set(${variable} "${Python3_EXECUTABLE}" PARENT_SCOPE)
    if(NOT Python3_Interpreter_FOUND)
        set(${variable} FALSE PARENT_SCOPE)
        set(${why} "Python 3 was not found, which writes their changelogs, notices and SBOMs: apt-get install python3" PARENT_SCOPE)
    endif()
endfunction()

# W1_101166_MAKES_PACKAGES: the tree makes packages, and only a hardened
# Release tree does, whose packages the suites check; where it does not,
# configure says why (W1_101166_NO_PACKAGES_REASON). A program on glibc is
# not packaged: glibc is LGPL, and a program linked statically with it may
# only be passed on with glibc's source offered and a way to relink. The
# notices of the code linked in are taken from Debian's packages, by the
# text steps, which W1_101166_PYTHON runs.
set(W1_101166_MAKES_PACKAGES FALSE)
find_program(W1_101166_DPKG_QUERY dpkg-query)
if(W1_101166_MULTI_CONFIG)
    set(why "a generator of several configurations; packages are made in a tree of the one configuration Release")
elseif(NOT W1_101166_RELEASE_TREE)
    set(why "not a Release build, the hardened one the packages carry")
elseif(W1_101166_SANITIZE)
    set(why "a sanitized build is not the program the packages carry")
elseif(WIN32)
    set(W1_101166_MAKES_PACKAGES TRUE)
elseif(W1_101166_LIBC STREQUAL "glibc")
    set(why "static glibc is LGPL-2.1: its source would have to be offered with every copy of the program")
else()
    set(W1_101166_MAKES_PACKAGES TRUE)
endif()
if(W1_101166_MAKES_PACKAGES AND NOT W1_101166_DPKG_QUERY)
    set(W1_101166_MAKES_PACKAGES FALSE)
    set(why "the notices of the code linked into the program are taken from Debian's packages, and dpkg-query was not found")
elseif(W1_101166_MAKES_PACKAGES AND W1_101166_LIBC STREQUAL "musl")
    # musl in folders of one's own builds the program, but its notices
    # cannot be vouched for.
    execute_process(
        COMMAND "${W1_101166_DPKG_QUERY}" --search "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
        RESULT_VARIABLE not_owned OUTPUT_QUIET ERROR_QUIET)
    if(not_owned)
        set(W1_101166_MAKES_PACKAGES FALSE)
        set(why "musl in ${W1_101166_MUSL_LIBRARY_DIR} belongs to no Debian package, whose copyright file its notices would be taken from")
    endif()
endif()
if(W1_101166_MAKES_PACKAGES)
    w1_101166_find_texts_python(W1_101166_PYTHON why)
    if(NOT W1_101166_PYTHON)
        set(W1_101166_MAKES_PACKAGES FALSE)
    endif()
endif()
if(NOT W1_101166_MAKES_PACKAGES)
    message(STATUS "Packages: none: ${why}")
    set(W1_101166_NO_PACKAGES_REASON "${why}")
endif()

