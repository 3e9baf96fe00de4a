# Compiler and linker flags of the program, one function per concern:
# warnings, and reproducibility, so that no build path or time gets into
# the output, for every program; then one of the .exe's (msvcrt.dll's
# stdio, and the rest of the runtime linked in, so that it needs only the
# DLLs that Windows ships), a sanitized build, or the Linux program's
# hardening and its static link.
# w1_101166_apply_build_flags, at the end, applies them in that order.

include_guard(GLOBAL)
include(CheckLinkerFlag)

function(w1_101166_enable_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wformat=2 -Wconversion -Wsign-conversion
        -Wshadow -Wcast-qual -Wnull-dereference -Wundef
    )
endfunction()

function(w1_101166_make_reproducible target)
    target_compile_options(${target} PRIVATE
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}/="
    )
    if(WIN32)
        # The PE header would otherwise carry the link time.
        target_link_options(${target} PRIVATE -Wl,--no-insert-timestamp)
    endif()
endfunction()

# The .exe: the runtime linked in, loaded at a random address with a
# non-executable stack and heap.
function(w1_101166_link_for_windows target)
    # stdio from msvcrt.dll, which every Windows has, rather than MinGW-w64's
    # own printf, which its headers pick wherever _GNU_SOURCE is defined, as
    # g++ defines it. That printf brings its floating-point conversions
    # (gdtoa) into the .exe, more than doubling it and under terms of their
    # own, for a text that has no conversion at all.
    target_compile_definitions(${target} PRIVATE __USE_MINGW_ANSI_STDIO=0)
    target_link_options(${target} PRIVATE
        -static
        -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
    )
endfunction()

function(w1_101166_sanitize target)
    set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
    target_compile_options(${target} PRIVATE ${sanitizers} -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE ${sanitizers})
endfunction()

# The Linux program: a hardened static PIE.
function(w1_101166_harden target)
    target_compile_options(${target} PRIVATE
        -fPIE
        -fstack-protector-strong
        -fstack-clash-protection
    )
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        target_compile_options(${target} PRIVATE -fcf-protection=full)
    elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "aarch64|arm64")
        # Signed return addresses hold on any CPU that has PAC; the branch
        # targets, like CET's on x86, wait for a C library that has them.
        target_compile_options(${target} PRIVATE -mbranch-protection=standard)
    endif()
    target_link_options(${target} PRIVATE
        -Wl,-z,relro -Wl,-z,now
        -Wl,-z,noexecstack
    )
    # musl has no _FORTIFY_SOURCE; glibc's checks need an optimised build
    # and warn without one.
    if(W1_101166_LIBC STREQUAL "glibc")
        target_compile_options(${target} PRIVATE
            $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>
        )
    endif()
endfunction()

function(w1_101166_link_statically target)
    # What no function reaches stays out of the one static file.
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
    if(W1_101166_LIBC STREQUAL "musl")
        # musl's start-up (1.2.3) does not know packed relative
        # relocations: a program linked with them crashes before main.
        w1_101166_link_with_musl(${target})
        return()
    endif()
    target_link_options(${target} PRIVATE -static-pie)
    # Relative relocations packed into a few words each: less for the start
    # of a PIE to read and apply.
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" W1_101166_HAVE_RELR)
    if(W1_101166_HAVE_RELR)
        target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
endfunction()

function(w1_101166_apply_build_flags target)
    w1_101166_enable_warnings(${target})
    w1_101166_make_reproducible(${target})
    if(WIN32)
        w1_101166_link_for_windows(${target})
    elseif(W1_101166_SANITIZE)
        w1_101166_sanitize(${target})
    else()
        w1_101166_harden(${target})
        w1_101166_link_statically(${target})
    endif()
endfunction()
