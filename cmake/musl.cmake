# The C library of the Linux program, W1_101166_LIBC: musl where it is
# installed, since its static start-up costs a fraction of glibc's; glibc
# otherwise. Only the builder's choice is cached: where none was made, each
# configure looks again, and takes musl once it is installed.
#
# musl is Debian's musl-dev for the compiler's target, whose triplet is
# Debian's multiarch name, as CMake read it from the folders the compiler
# links from, with "gnu" turned into "musl" (x86_64-linux-musl,
# arm-linux-musleabihf); no option asks every compiler for it (clang 19
# refuses -print-multiarch). Or it is where W1_101166_MUSL_INCLUDE_DIR and
# W1_101166_MUSL_LIBRARY_DIR point.

string(REGEX REPLACE "-gnu([a-z0-9_]*)$" "-musl\\1" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
set(W1_101166_MUSL_INCLUDE_DIR "/usr/include/${musl_triplet}" CACHE PATH "musl's headers")
set(W1_101166_MUSL_LIBRARY_DIR "/usr/lib/${musl_triplet}" CACHE PATH "musl's start files and libc.a")
set(musl_found FALSE)
if(EXISTS "${W1_101166_MUSL_INCLUDE_DIR}/stdio.h" AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/rcrt1.o")
    set(musl_found TRUE)
endif()
set(searched "${W1_101166_MUSL_INCLUDE_DIR} and ${W1_101166_MUSL_LIBRARY_DIR}")

set(W1_101166_LIBC "" CACHE STRING "C library of the Linux program: musl or glibc; empty, musl where it is found and glibc elsewhere")
if(W1_101166_LIBC STREQUAL "")
    set(W1_101166_LIBC glibc)
    if(musl_found AND NOT W1_101166_SANITIZE)
        set(W1_101166_LIBC musl)
    endif()
endif()
if(NOT W1_101166_LIBC MATCHES "^(musl|glibc)$")
    message(FATAL_ERROR "W1_101166_LIBC is '${W1_101166_LIBC}'; it takes musl or glibc")
elseif(W1_101166_LIBC STREQUAL "musl" AND NOT musl_found)
    message(FATAL_ERROR "W1_101166_LIBC is musl, but musl for ${CMAKE_CXX_COMPILER} was not found in ${searched}; set W1_101166_MUSL_INCLUDE_DIR and W1_101166_MUSL_LIBRARY_DIR where it is installed elsewhere")
elseif(W1_101166_LIBC STREQUAL "musl" AND W1_101166_SANITIZE)
    message(FATAL_ERROR "The sanitizers need glibc: configure with -DW1_101166_LIBC=glibc")
elseif(W1_101166_LIBC STREQUAL "musl")
    message(STATUS "C library: musl, linked statically (${W1_101166_MUSL_LIBRARY_DIR})")
elseif(musl_found)
    message(STATUS "C library: glibc")
else()
    message(STATUS "C library: glibc; musl, for a program that starts in a fraction of the time, was not found in ${searched} (install Debian's musl-dev)")
endif()
