# The program's flags; no build path gets into the output.

include("${CMAKE_CURRENT_LIST_DIR}/compiler.cmake")

target_compile_options(W1_101166 PRIVATE
    -Wall -Wextra -Wpedantic -Wformat=2 -Wconversion -Wsign-conversion
    -Wshadow -Wcast-qual -Wnull-dereference -Wundef
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}/="
)

if(WIN32)
    # stdio from msvcrt.dll, which every Windows has, rather than MinGW-w64's
    # own printf, which g++'s _GNU_SOURCE selects: that brings gdtoa's
    # floating-point conversions into the .exe, more than doubling it and
    # under terms of their own, for a text with no conversion at all.
    target_compile_definitions(W1_101166 PRIVATE __USE_MINGW_ANSI_STDIO=0)
    # No link time in the PE header; the rest of the runtime linked in, so
    # that it needs only the DLLs that Windows ships; loaded at a random
    # address with a non-executable stack and heap.
    target_link_options(W1_101166 PRIVATE
        -Wl,--no-insert-timestamp
        -static
        -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
    )
elseif(W1_101166_SANITIZE)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    target_compile_options(W1_101166 PRIVATE ${sanitizers} -fno-omit-frame-pointer)
    target_link_options(W1_101166 PRIVATE ${sanitizers})
else()
    # The Linux program: a hardened static PIE.
    target_compile_options(W1_101166 PRIVATE -fPIE -fstack-protector-strong -fstack-clash-protection)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|i.86")
        target_compile_options(W1_101166 PRIVATE -fcf-protection=full)
    elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
        # Signed return addresses hold on any CPU that has PAC; the branch
        # targets, like CET's on x86, wait for a C library that has them.
        target_compile_options(W1_101166 PRIVATE -mbranch-protection=standard)
    endif()
    # What no function reaches stays out of the one static file.
    target_link_options(W1_101166 PRIVATE
        -Wl,-z,relro -Wl,-z,now
        -Wl,-z,noexecstack
        -Wl,--gc-sections
    )
    if(W1_101166_LIBC STREQUAL "musl")
        # musl has no _FORTIFY_SOURCE; and its start-up (1.2.3) does not
        # know packed relative relocations: a program linked with them
        # crashes before main. A static PIE: rcrt1.o relocates the program
        # before anything else runs, since there is no dynamic loader.
        w1_101166_ask_compiler(crtbegin -print-file-name=crtbeginS.o)
        w1_101166_ask_compiler(crtend -print-file-name=crtendS.o)
        w1_101166_ask_compiler(libgcc -print-file-name=libgcc.a)
        set(lib "${W1_101166_MUSL_LIBRARY_DIR}")
        # musl's headers, complete for C, in place of glibc's and those of
        # the compiler and its C++ library: a use of that fails the link.
        target_compile_options(W1_101166 PRIVATE -nostdinc)
        target_include_directories(W1_101166 SYSTEM PRIVATE "${W1_101166_MUSL_INCLUDE_DIR}")
        set(static_pie -static-pie)
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
            # 32-bit ARM's driver passes glibc's loader on with
            # -static-pie, so the linker is told there is none. Nor are
            # there unwind tables, which would ask for libgcc's unwinder:
            # the program throws nothing.
            list(APPEND static_pie -Wl,--no-dynamic-linker)
            target_compile_options(W1_101166 PRIVATE -fno-exceptions -fno-unwind-tables -fno-asynchronous-unwind-tables)
        endif()
        # Start and end files around the objects; libgcc and libc call each
        # other (32-bit ARM's division by zero raises a signal), so they
        # are searched as a group.
        target_link_options(W1_101166 PRIVATE ${static_pie} -nostdlib "${lib}/rcrt1.o" "${lib}/crti.o" "${crtbegin}")
        target_link_libraries(W1_101166 PRIVATE
            -Wl,--start-group "${lib}/libc.a" "${libgcc}" -Wl,--end-group
            "${crtend}" "${lib}/crtn.o")
    else()
        # glibc's checks need an optimised build, and warn without one.
        target_compile_options(W1_101166 PRIVATE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
        # Relative relocations packed into a few words each (binutils
        # 2.38): less for the start of a PIE to read and apply.
        target_link_options(W1_101166 PRIVATE -static-pie -Wl,-z,pack-relative-relocs)
    endif()
endif()
