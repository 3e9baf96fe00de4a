# The compiler with the words that came with it (CXX="ccache g++" gives
# CMake ccache as the compiler, g++ as an argument), and a way to ask it.

include_guard(GLOBAL)

separate_arguments(compiler_args UNIX_COMMAND "${CMAKE_CXX_COMPILER_ARG1}")
set(W1_101166_COMPILER "${CMAKE_CXX_COMPILER}" ${compiler_args})

# w1_101166_ask_compiler(OUT ARG...): what the compiler prints for ARGs.
function(w1_101166_ask_compiler out)
    execute_process(COMMAND ${W1_101166_COMPILER} ${ARGN}
        OUTPUT_VARIABLE answer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(${out} "${answer}" PARENT_SCOPE)
endfunction()
