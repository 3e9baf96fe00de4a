# The one date of a build, so that every file made from a commit is the same
# whenever and wherever it is made. In order:
#   1. SOURCE_DATE_EPOCH, when the caller gives one;
#   2. the time of the commit checked out in this source tree, when the
#      source folder is itself the top of a git work tree (a download
#      unpacked inside some other repository must not take that one's);
#   3. the commit time that `git archive` wrote into commit-time.cmake
#      (export-subst in .gitattributes), for a download without .git;
#   4. today, with a warning that says which of these was missing and why.

include_guard(GLOBAL)

# w1_101166_source_date(OUT FORMAT): the build's date in a strftime
# format, in UTC and in English whatever the locale.
function(w1_101166_source_date out format)
    set(given "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${W1_101166_SOURCE_DATE_EPOCH}")
    string(TIMESTAMP date "${format}" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${given}")
    set(${out} "${date}" PARENT_SCOPE)
endfunction()

set(W1_101166_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set(date_source "SOURCE_DATE_EPOCH")
set(missing "SOURCE_DATE_EPOCH is not set")
# Given, it is a number of seconds, or cpack would stop at it much later.
# (The leading blank keeps CMake from wrapping the one line.)
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT W1_101166_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR " SOURCE_DATE_EPOCH is '$ENV{SOURCE_DATE_EPOCH}', which is not a number of seconds since 1970-01-01: set it to one, or unset it to date the build by its commit")
endif()

if(NOT W1_101166_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    find_package(Git QUIET)
    if(NOT GIT_FOUND)
        string(APPEND missing "; git was not found")
    elseif(NOT EXISTS "${PROJECT_SOURCE_DIR}/.git")
        # Only a .git of its own: a download unpacked inside another
        # repository is not dated by that one's commit.
        string(APPEND missing "; ${PROJECT_SOURCE_DIR} is not a git checkout")
    else()
        execute_process(
            COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            RESULT_VARIABLE git_failed
            OUTPUT_VARIABLE W1_101166_SOURCE_DATE_EPOCH
            ERROR_VARIABLE git_error
            OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_STRIP_TRAILING_WHITESPACE
        )
        if(git_failed)
            string(REGEX REPLACE "\n.*" "" git_error "${git_error}")
            string(APPEND missing "; git refused ${PROJECT_SOURCE_DIR}: ${git_error}")
        else()
            set(date_source "the commit")
            # A new commit, or another branch checked out, dates the build
            # anew: configure runs again when either changes.
            execute_process(
                COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute
                        --git-path HEAD --git-path logs/HEAD
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE git_files
                OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET
            )
            string(REPLACE "\n" ";" git_files "${git_files}")
            foreach(git_file IN LISTS git_files)
                if(EXISTS "${git_file}")
                    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
                        CMAKE_CONFIGURE_DEPENDS "${git_file}")
                endif()
            endforeach()
        endif()
    endif()
endif()

if(NOT W1_101166_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    include("${CMAKE_CURRENT_LIST_DIR}/commit-time.cmake")
    set(W1_101166_SOURCE_DATE_EPOCH "${W1_101166_ARCHIVE_COMMIT_TIME}")
    set(date_source "the commit time that git archive recorded")
    string(APPEND missing "; no commit time was recorded by git archive")
endif()

if(NOT W1_101166_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(WARNING "The build is dated today, so its packages differ from day to day: ${missing}")
    string(TIMESTAMP W1_101166_SOURCE_DATE_EPOCH "%s" UTC)
    set(date_source "today")
endif()
w1_101166_source_date(date "%Y-%m-%d")
message(STATUS "Build date: ${date}, from ${date_source}")

