# Compiler and linker flags of the program: warnings everywhere; on Linux a
# hardened static PIE on musl or glibc (or a sanitized build); on Windows a
# runtime linked in, so the .exe needs only the DLLs that Windows ships.
# Every flag that would put a build path into the output is mapped away, so
# builds reproduce.

include_guard(GLOBAL)
include(CheckLinkerFlag)

function(w1_101166_apply_build_flags target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wformat=2 -Wconversion -Wsign-conversion
        -Wshadow -Wcast-qual -Wnull-dereference -Wundef
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}/="
    )

    if(WIN32)
        # --no-insert-timestamp: the PE header would otherwise carry the
        # link time.
        target_link_options(${target} PRIVATE
            -static
            -Wl,--no-insert-timestamp
            -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat
        )
        return()
    endif()

    if(W1_101166_SANITIZE)
        set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
        target_compile_options(${target} PRIVATE ${sanitizers} -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE ${sanitizers})
        return()
    endif()

    target_compile_options(${target} PRIVATE
        -fPIE
        -fstack-protector-strong
        -fstack-clash-protection
    )
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
        target_compile_options(${target} PRIVATE -fcf-protection=full)
    endif()
    target_link_options(${target} PRIVATE
        -Wl,-z,relro -Wl,-z,now
        -Wl,-z,noexecstack
        -Wl,--gc-sections
    )

    if(W1_101166_LIBC STREQUAL "musl")
        # musl has no _FORTIFY_SOURCE, and its start-up (1.2.3) does not
        # know packed relative relocations: a program linked with them
        # crashes before main.
        w1_101166_link_with_musl(${target})
        return()
    endif()

    target_compile_options(${target} PRIVATE
        # glibc's checks need an optimised build and warn without one.
        $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3>
    )
    target_link_options(${target} PRIVATE -static-pie)
    # Relative relocations packed into a few words each: less for the start
    # of a PIE to read and apply.
    check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" W1_101166_HAVE_RELR)
    if(W1_101166_HAVE_RELR)
        target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
    endif()
endfunction()
