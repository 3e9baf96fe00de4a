# Every option of the project, and the facts about this tree that follow
# from them. The build flags and the choice of suites both go by these, so
# that what a tree builds and what it tests cannot disagree.

include_guard(GLOBAL)

option(BUILD_TESTING "Register the test suites" ON)
option(W1_101166_SANITIZE "Build with AddressSanitizer and UBSan, dynamically linked" OFF)
option(W1_101166_STATIC_PIE "Link the Linux program as a static PIE" ON)
option(W1_101166_MEMCHECK "Run the behaviour suite under valgrind's memcheck" OFF)

# A plain configure with no build type is a release build, not CMake's
# unoptimised empty one.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# The tree builds the program that ships: the optimised Linux program, as
# hardened and linked as in the packages. Its file, its rebuild and its
# packages are checked only here.
set(W1_101166_SHIPPING_TREE FALSE)
if(NOT WIN32 AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND W1_101166_STATIC_PIE AND NOT W1_101166_SANITIZE)
    set(W1_101166_SHIPPING_TREE TRUE)
endif()
