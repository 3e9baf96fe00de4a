# Finding musl for the Linux program, for whichever architecture the
# compiler targets: Debian's g++ or clang++ beside Debian's musl-dev, which
# puts musl's headers in /usr/include/<triplet> and its start files and
# libc.a in /usr/lib/<triplet>, where <triplet> is Debian's multiarch name
# with "gnu" turned into "musl" (x86_64-linux-musl, arm-linux-musleabihf).
# The program is linked by hand against those. W1_101166_MUSL_INCLUDE_DIR
# and W1_101166_MUSL_LIBRARY_DIR point elsewhere.
#
# The program uses the C library only, so nothing of the C++ library is
# needed, and none is linked: a use of it fails the link.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")

# Debian's multiarch name for the target names the folders, and CMake has
# read it from those that the compiler links from: no option to ask for it
# is answered by every compiler (clang 19 refuses -print-multiarch), and the
# compiler's own triplet is not Debian's name (clang's x86_64-pc-linux-gnu,
# the i686-linux-gnu of the compiler for Debian's i386-linux-gnu).
if(CMAKE_LIBRARY_ARCHITECTURE MATCHES "-gnu[a-z0-9_]*$")
    string(REGEX REPLACE "-gnu([a-z0-9_]*)$" "-musl\\1" musl_triplet "${CMAKE_LIBRARY_ARCHITECTURE}")
else()
    # A compiler that links from no folder of Debian's has no musl of
    # Debian's either; configure names where it would be all the same.
    set(musl_triplet "<arch>-linux-musl")
endif()

find_path(W1_101166_MUSL_INCLUDE_DIR stdio.h
    PATHS "/usr/include/${musl_triplet}"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "musl's headers")
find_path(W1_101166_MUSL_LIBRARY_DIR rcrt1.o
    PATHS "/usr/lib/${musl_triplet}"
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "musl's start files and libc.a")

# The folders looked in, for configure to name where musl is missing.
set(include_dir "${W1_101166_MUSL_INCLUDE_DIR}")
if(NOT include_dir)
    set(include_dir "/usr/include/${musl_triplet}")
endif()
set(library_dir "${W1_101166_MUSL_LIBRARY_DIR}")
if(NOT library_dir)
    set(library_dir "/usr/lib/${musl_triplet}")
endif()
set(W1_101166_MUSL_SEARCHED "${include_dir} and ${library_dir}")

set(W1_101166_MUSL_FOUND FALSE)
if(EXISTS "${W1_101166_MUSL_INCLUDE_DIR}/stdio.h"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/rcrt1.o")
    set(W1_101166_MUSL_FOUND TRUE)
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
    target_link_options(${target} PRIVATE
        ${static_pie} -nostdlib
        "${lib}/rcrt1.o" "${lib}/crti.o" "${crtbegin}"
    )
    target_link_libraries(${target} PRIVATE
        -Wl,--start-group "${lib}/libc.a" "${libgcc}" -Wl,--end-group
        "${crtend}" "${lib}/crtn.o")
endfunction()
