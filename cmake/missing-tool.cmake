# w1_101166_find_tool(VARIABLE PACKAGE NAME...): find_program of the NAMEs;
# where none is found, configure stops in one line that names the Debian
# PACKAGE that has it (tests/install-deps installs them all).

include_guard(GLOBAL)

function(w1_101166_find_tool variable package)
    find_program(${variable} NAMES ${ARGN})
    if(NOT ${variable})
        message(FATAL_ERROR "${ARGV2} was not found (Debian's ${package}, which tests/install-deps installs)")
    endif()
endfunction()
