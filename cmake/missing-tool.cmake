# A tool this machine lacks stops configure, and its reason goes, besides
# to the user, to one file beside the cache, W1_101166-missing-tool:
# tools/release, which configures each package preset in a fresh clone,
# skips one whose configure left it there, and takes any other failure for
# a failure.

include_guard(GLOBAL)

function(w1_101166_missing_tool why)
    file(WRITE "${CMAKE_BINARY_DIR}/W1_101166-missing-tool" "${why}\n")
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
