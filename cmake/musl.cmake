# Linking the Linux program statically against musl with the system's g++,
# for whichever architecture that g++ targets: Debian's musl-dev puts
# musl's headers in /usr/include/<triplet> and its start files and libc.a
# in /usr/lib/<triplet>, where <triplet> is the compiler's own with "gnu"
# turned into "musl". The program uses C's stdio only, so nothing of the
# C++ library is needed, and none is linked: a use of it fails the link.

include_guard(GLOBAL)

execute_process(
    COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine
    OUTPUT_VARIABLE gnu_triplet
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
)
string(REGEX REPLACE "-gnu[a-z]*$" "-musl" musl_triplet "${gnu_triplet}")
set(W1_101166_MUSL_INCLUDE_DIR "/usr/include/${musl_triplet}")
set(W1_101166_MUSL_LIBRARY_DIR "/usr/lib/${musl_triplet}")

set(W1_101166_MUSL_FOUND FALSE)
if(musl_triplet MATCHES "-musl$"
   AND EXISTS "${W1_101166_MUSL_INCLUDE_DIR}/stdio.h"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/libc.a"
   AND EXISTS "${W1_101166_MUSL_LIBRARY_DIR}/rcrt1.o")
    set(W1_101166_MUSL_FOUND TRUE)
endif()

function(w1_101166_compiler_file out name)
    execute_process(
        COMMAND "${CMAKE_CXX_COMPILER}" "-print-file-name=${name}"
        OUTPUT_VARIABLE path
        OUTPUT_STRIP_TRAILING_WHITESPACE
    )
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A static PIE on musl: rcrt1.o relocates the program before anything else
# runs, since there is no dynamic loader to do it.
function(w1_101166_link_with_musl target)
    w1_101166_compiler_file(crtbegin crtbeginS.o)
    w1_101166_compiler_file(crtend crtendS.o)
    w1_101166_compiler_file(libgcc libgcc.a)
    set(lib "${W1_101166_MUSL_LIBRARY_DIR}")

    # musl's headers, which are complete for C, in place of glibc's and
    # libstdc++'s.
    target_compile_options(${target} PRIVATE -nostdinc)
    target_include_directories(${target} SYSTEM PRIVATE "${W1_101166_MUSL_INCLUDE_DIR}")

    # Link options come before the objects and libraries after them, as the
    # start and end files must.
    target_link_options(${target} PRIVATE
        -static-pie -nostdlib
        "${lib}/rcrt1.o" "${lib}/crti.o" "${crtbegin}"
    )
    target_link_libraries(${target} PRIVATE
        "${lib}/libc.a" "${libgcc}" "${crtend}" "${lib}/crtn.o")
endfunction()
