# The one date of a build, so that every file made from a commit is the same
# whenever it is made: SOURCE_DATE_EPOCH when the caller gives one, else the
# time of the commit the tree is configured from.

include_guard(GLOBAL)

set(W1_101166_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(W1_101166_SOURCE_DATE_EPOCH STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE W1_101166_SOURCE_DATE_EPOCH
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET
        )
    endif()
endif()
if(NOT W1_101166_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git commit gives the build a date: the packages carry today's")
    string(TIMESTAMP W1_101166_SOURCE_DATE_EPOCH "%s" UTC)
endif()

# w1_101166_source_date(OUT FORMAT): the date in a strftime format, in UTC.
function(w1_101166_source_date out format)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${W1_101166_SOURCE_DATE_EPOCH}")
    string(TIMESTAMP date "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out} "${date}" PARENT_SCOPE)
endfunction()
