# The one date of a build, W1_101166_SOURCE_DATE_EPOCH (and as a day,
# W1_101166_SOURCE_DATE), so that every file made from a commit is the
# same whenever and wherever it is made. The first of: SOURCE_DATE_EPOCH;
# the time of the commit checked out, where the source folder has a .git
# of its own (a download unpacked inside another repository must not take
# that one's); the commit time that `git archive` wrote into
# commit-time.cmake (export-subst); today, with a warning.

include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/commit-time.cmake")

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
set(date_source "SOURCE_DATE_EPOCH")
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT epoch MATCHES "^[0-9]+$")
    # Or cpack would stop at it much later. (The leading blank keeps CMake
    # from wrapping the one line.)
    message(FATAL_ERROR " SOURCE_DATE_EPOCH is '${epoch}', which is not a number of seconds since 1970-01-01: set it to one, or unset it to date the build by its commit")
elseif(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    set(date_source "the commit")
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    # A new commit, or another branch checked out, dates the build anew:
    # configure runs again when either changes.
    execute_process(COMMAND git rev-parse --path-format=absolute --git-path HEAD --git-path logs/HEAD
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE git_files ERROR_QUIET)
    string(REGEX MATCHALL "[^\n]+" git_files "${git_files}")
    foreach(git_file IN LISTS git_files)
        if(EXISTS "${git_file}")
            set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_file}")
        endif()
    endforeach()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch "${W1_101166_ARCHIVE_COMMIT_TIME}")
    set(date_source "the commit time that git archive recorded")
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    # git's own reason, where it refused the checkout, is above.
    message(WARNING "The build is dated today, so its packages differ from day to day: SOURCE_DATE_EPOCH is not set, ${PROJECT_SOURCE_DIR} has no commit that git could read, and no commit time was recorded by git archive")
    string(TIMESTAMP epoch "%s" UTC)
    set(date_source "today")
endif()
set(W1_101166_SOURCE_DATE_EPOCH "${epoch}")

# The day in UTC, whatever the time zone, as string(TIMESTAMP) takes it
# from SOURCE_DATE_EPOCH.
set(given "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
string(TIMESTAMP W1_101166_SOURCE_DATE "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${given}")
message(STATUS "Build date: ${W1_101166_SOURCE_DATE}, from ${date_source}")
