# The program's compiler and linker flags: warnings, and reproducibility,
# so that no build path or time gets into the output, for every program;
# then those of the .exe, of a sanitized build, or of the Linux program's
# hardening and its static link.

target_compile_options(W1_101166 PRIVATE
    -Wall -Wextra -Wpedantic -Wformat=2 -Wconversion -Wsign-conversion
    -Wshadow -Wcast-qual -Wnull-dereference -Wundef
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}/="
)

if(WIN32)
    # stdio from msvcrt.dll, which every Windows has, rather than MinGW-w64's
    # own printf, which its headers pick wherever _GNU_SOURCE is defined, as
    # g++ defines it. That printf brings its floating-point conversions
    # (gdtoa) into the .exe, more than doubling it and under terms of their
    # own, for a text that has no conversion at all.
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
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        target_compile_options(W1_101166 PRIVATE -fcf-protection=full)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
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
        # crashes before main.
        w1_101166_link_with_musl(W1_101166)
    else()
        # glibc's checks need an optimised build, and warn without one.
        target_compile_options(W1_101166 PRIVATE $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>)
        target_link_options(W1_101166 PRIVATE -static-pie)
        # Relative relocations packed into a few words each: less for the
        # start of a PIE to read and apply.
        include(CheckLinkerFlag)
        check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" W1_101166_HAVE_RELR)
        if(W1_101166_HAVE_RELR)
            target_link_options(W1_101166 PRIVATE -Wl,-z,pack-relative-relocs)
        endif()
    endif()
endif()
