# The C library of the Linux program, W1_101166_LIBC: musl where it is
# installed, since its static start-up costs a fraction of glibc's; glibc
# otherwise. Only the builder's choice is kept: where none was made, each
# configure looks again, and takes musl once it is installed.
#
# musl is Debian's musl-dev for the compiler's target, in
# /usr/include/<triplet> and /usr/lib/<triplet>, <triplet> being Debian's
# multiarch name with "gnu" turned into "musl" (x86_64-linux-musl,
# arm-linux-musleabihf); or where W1_101166_MUSL_INCLUDE_DIR and
# W1_101166_MUSL_LIBRARY_DIR point. The program uses the C library only,
# so none of the C++ library is linked: a use of it fails the link.

include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")

# CMake has read Debian's multiarch name from the folders that the compiler
# links from: no option to ask for it is answered by every compiler (clang
# 19 refuses -print-multiarch), and the compiler's own triplet is not
# Debian's name (clang's x86_64-pc-linux-gnu, the i686-linux-gnu of the
# compiler for Debian's i386-linux-gnu). A compiler that links from no
# folder of Debian's has no musl of Debian's either; configure names where
# it would be all the same.
set(musl_triplet "<arch>-linux-musl")
if(CMAKE_LIBRARY_ARCHITECTURE MATCHES "-gnu[a-z0-9_]*$")
    string(REGEX REPLACE "-gnu([a-z0-9_]*)$" "-musl\\1" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
endif()
set(W1_101166_MUSL_INCLUDE_DIR "/usr/include/${musl_triplet}" CACHE PATH "musl's headers")
set(W1_101166_MUSL_LIBRARY_DIR "/usr/lib/${musl_triplet}" CACHE PATH "musl's start files and libc.a")
set(searched "${W1_101166_MUSL_INCLUDE_DIR} and ${W1_101166_MUSL_LIBRARY_DIR}")
set(W1_101166_MUSL_FOUND FALSE)
if(EXISTS "${W1_101166_MUSL_INCLUDE_DIR}/stdio.h" AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/rcrt1.o")
    set(W1_101166_MUSL_FOUND TRUE)
endif()

set(W1_101166_LIBC "" CACHE STRING "C library of the Linux program: musl or glibc; empty, musl where it is found and glibc elsewhere")
set_property(CACHE W1_101166_LIBC PROPERTY STRINGS "" musl glibc)
if(W1_101166_LIBC STREQUAL "" AND W1_101166_MUSL_FOUND AND NOT W1_101166_SANITIZE)
    set(W1_101166_LIBC musl)
elseif(W1_101166_LIBC STREQUAL "")
    set(W1_101166_LIBC glibc)
endif()
if(W1_101166_LIBC STREQUAL "musl" AND NOT W1_101166_MUSL_FOUND)
    include("${CMAKE_CURRENT_LIST_DIR}/missing-tool.cmake")
    w1_101166_missing_tool("W1_101166_LIBC is musl, but musl for ${CMAKE_CXX_COMPILER} was not found in ${searched}; set W1_101166_MUSL_INCLUDE_DIR and W1_101166_MUSL_LIBRARY_DIR where it is installed elsewhere")
elseif(W1_101166_LIBC STREQUAL "musl" AND W1_101166_SANITIZE)
    message(FATAL_ERROR "The sanitizers need glibc: configure with -DW1_101166_LIBC=glibc")
elseif(W1_101166_LIBC STREQUAL "musl")
    message(STATUS "C library: musl, linked statically (${W1_101166_MUSL_LIBRARY_DIR})")
elseif(NOT W1_101166_LIBC STREQUAL "glibc")
    message(FATAL_ERROR "W1_101166_LIBC is '${W1_101166_LIBC}'; it takes musl or glibc")
elseif(W1_101166_MUSL_FOUND)
    message(STATUS "C library: glibc")
else()
    message(STATUS "C library: glibc; musl, for a program that starts in a fraction of the time, was not found in ${searched} (install Debian's musl-dev)")
endif()

# A static PIE on musl: rcrt1.o relocates the program before anything else
# runs, since there is no dynamic loader to do it.
function(w1_101166_link_with_musl target)
    w1_101166_ask_compiler(crtbegin -print-file-name=crtbeginS.o)
    w1_101166_ask_compiler(crtend -print-file-name=crtendS.o)
    w1_101166_ask_compiler(libgcc -print-file-name=libgcc.a)
    set(lib "${W1_101166_MUSL_LIBRARY_DIR}")

    # musl's headers, which are complete for C, in place of glibc's and
    # those of the compiler and its C++ library.
    target_compile_options(${target} PRIVATE -nostdinc)
    target_include_directories(${target} SYSTEM PRIVATE "${W1_101166_MUSL_INCLUDE_DIR}")

    # Link options come before the objects and libraries after them, as the
    # start and end files must. libgcc and libc call each other (32-bit
    # ARM's division by zero raises a signal), so they are searched as a
    # group.
    set(static_pie -static-pie)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
        # 32-bit ARM's driver passes glibc's loader on with -static-pie, so
        # the linker is told that there is none. Nor are there unwind
        # tables, which would ask for libgcc's unwinder: the program throws
        # nothing.
        list(APPEND static_pie -Wl,--no-dynamic-linker)
        target_compile_options(${target} PRIVATE -fno-exceptions -fno-unwind-tables -fno-asynchronous-unwind-tables)
    endif()
    target_link_options(${target} PRIVATE ${static_pie} -nostdlib "${lib}/rcrt1.o" "${lib}/crti.o" "${crtbegin}")
    target_link_libraries(${target} PRIVATE
        -Wl,--start-group "${lib}/libc.a" "${libgcc}" -Wl,--end-group
        "${crtend}" "${lib}/crtn.o")
endfunction()
