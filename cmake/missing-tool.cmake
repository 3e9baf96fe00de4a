# A tool this machine lacks stops configure, in one line that names the
# Debian package that has it (tests/install-deps installs them all).

include_guard(GLOBAL)

function(w1_101166_missing_tool why)
    message(FATAL_ERROR "${why}")
endfunction()

# w1_101166_find_tool(VARIABLE PACKAGE NAME...): find_program of the NAMEs,
# and where none is found, a missing tool, which Debian's PACKAGE has.
function(w1_101166_find_tool variable package)
    find_program(${variable} NAMES ${ARGN})
    if(NOT ${variable})
        w1_101166_missing_tool("${ARGV2} was not found (Debian's ${package}, which tests/install-deps installs)")
    endif()
endfunction()
