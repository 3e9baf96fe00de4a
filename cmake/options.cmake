# Every option of the project, and the facts about this tree that follow
# from them (its C library, whether it is the Release build the packages
# carry, whether it makes packages), which the flags, the packaging and
# the suites all go by.

option(BUILD_TESTING "Register the test suites" ON)
option(W1_101166_SANITIZE "Build with AddressSanitizer and UBSan (glibc, dynamically linked)" OFF)

# What a releaser gives through the environment (tools/release --help),
# which the suites and distcheck unset, to pack as anyone else would.
set(W1_101166_RELEASER_VARIABLES W1_101166_SIGNING_KEY W1_101166_AUTHENTICODE_CERT
    W1_101166_AUTHENTICODE_KEY W1_101166_AUTHENTICODE_PKCS12 W1_101166_AUTHENTICODE_PKCS11_MODULE
    W1_101166_AUTHENTICODE_SECRET W1_101166_AUTHENTICODE_TIMESTAMP W1_101166_AUTHENTICODE_ROOT W1_101166_DOWNLOAD_URL W1_101166_HOMEPAGE
    W1_101166_PUBLISHER_URL W1_101166_VERSIONS_URL)

# A plain configure with no build type is a release build, not CMake's
# unoptimised empty one. W1_101166_RELEASE_BUILD: a Release build of one
# configuration, as the packages carry the program (unless sanitized).
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT CMAKE_BUILD_TYPE AND NOT multi_config)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
string(TOLOWER "${CMAKE_BUILD_TYPE}" build_type)
set(W1_101166_RELEASE_BUILD FALSE)
if(NOT multi_config AND build_type STREQUAL "release")
    set(W1_101166_RELEASE_BUILD TRUE)
endif()

if(NOT WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/musl.cmake")
endif()

# W1_101166_MAKES_PACKAGES; where it is false, configure says why
# (W1_101166_NO_PACKAGES_REASON).
find_program(W1_101166_DPKG_QUERY dpkg-query)
if(W1_101166_DPKG_QUERY AND W1_101166_LIBC STREQUAL "musl")
    # musl of one's own builds the program, but has no notices to copy.
    execute_process(COMMAND "${W1_101166_DPKG_QUERY}" --search "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
        RESULT_VARIABLE musl_not_owned OUTPUT_QUIET ERROR_QUIET)
endif()
# Debian's python3, with its python3-* modules, before a pyenv or conda one
# first on the PATH, for the packages' text steps and their suites.
set(Python3_ROOT_DIR /usr)
set(W1_101166_MAKES_PACKAGES FALSE)
if(NOT W1_101166_RELEASE_BUILD)
    set(why "not a Release build of one configuration, the hardened one the packages carry")
elseif(W1_101166_SANITIZE)
    set(why "a sanitized build is not the program the packages carry")
elseif(W1_101166_LIBC STREQUAL "glibc")
    # A program linked statically with glibc may only be passed on with
    # glibc's source offered and a way to relink.
    set(why "static glibc is LGPL-2.1: its source would have to be offered with every copy of the program")
elseif(NOT W1_101166_DPKG_QUERY)
    set(why "the notices of the code linked into the program are taken from Debian's packages, and dpkg-query was not found")
elseif(musl_not_owned)
    set(why "musl in ${W1_101166_MUSL_LIBRARY_DIR} belongs to no Debian package, whose copyright file its notices would be taken from")
else()
    # Only a tree that makes packages runs Python at configure.
    find_package(Python3 COMPONENTS Interpreter)
    set(W1_101166_PYTHON "${Python3_EXECUTABLE}")
    set(W1_101166_MAKES_PACKAGES "${Python3_Interpreter_FOUND}")
    set(why "Python 3 was not found, which writes their changelogs, notices and SBOMs: apt-get install python3")
endif()
if(NOT W1_101166_MAKES_PACKAGES)
    message(STATUS "Packages: none: ${why}")
    set(W1_101166_NO_PACKAGES_REASON "${why}")
endif()
