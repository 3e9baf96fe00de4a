# The source archive, as `cmake --build BUILD --target dist` makes it (see
# dist.cmake): BUILD/NAME.tar.gz, with NAME.tar.gz.sha256 beside it.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DNAME=w1-101166-1.0.0
#         -DFALLBACK_EPOCH=... -P dist-archive.cmake
#
# In a git checkout it holds the files of the commit checked out, as
# `git archive` gives them, so that cmake/commit-time.cmake carries the
# commit's time to a build without git. Changes that are not committed are
# left out, and named, since an archive that no commit matches could not
# be made again. In a folder without git (an archive unpacked), it holds
# what is there but build trees, links as links. Either way the files are
# packed the same, sorted, owned by 0/0, dated by the commit and
# compressed without a name or time, so that the archive made from an
# unpacked one is the same.

foreach(variable IN ITEMS SOURCE_DIR BINARY_DIR NAME FALLBACK_EPOCH)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "dist-archive.cmake needs -D${variable}=...")
    endif()
endforeach()

set(archive "${BINARY_DIR}/${NAME}.tar.gz")
set(stage "${BINARY_DIR}/dist-stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}/${NAME}")

if(EXISTS "${SOURCE_DIR}/.git")
    find_program(GIT_EXECUTABLE git)
    if(NOT GIT_EXECUTABLE)
        message(FATAL_ERROR "dist: ${SOURCE_DIR} is a git checkout, and git, which says what belongs in the archive, was not found")
    endif()
    set(git "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}")
    execute_process(
        COMMAND ${git} log -1 --format=%H%n%ct HEAD
        OUTPUT_VARIABLE head
        ERROR_VARIABLE git_error
        RESULT_VARIABLE git_failed
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(git_failed)
        message(FATAL_ERROR "dist: git cannot read the commit of ${SOURCE_DIR}: ${git_error}")
    endif()
    string(REPLACE "\n" ";" head "${head}")
    list(GET head 0 commit)
    list(GET head 1 epoch)

    execute_process(
        COMMAND ${git} --no-optional-locks status --porcelain --untracked-files=normal
        OUTPUT_VARIABLE changes
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    if(changes)
        string(REPLACE "\n" "\n  " changes "  ${changes}")
        message(WARNING "dist: the archive holds the commit ${commit}; what this tree has that the commit has not is left out:\n${changes}")
    endif()

    execute_process(
        COMMAND ${git} archive --format=tar HEAD
        COMMAND tar -x -f - -C "${stage}/${NAME}"
        COMMAND_ERROR_IS_FATAL ANY)
else()
    message(STATUS "dist: ${SOURCE_DIR} is not a git checkout, so the archive holds the files in it, build trees left out")
    if(EXISTS "${SOURCE_DIR}/CMakeCache.txt")
        message(FATAL_ERROR "dist: ${SOURCE_DIR} is itself a build tree, so what is source in it cannot be told from what was built; make the archive from a build tree of its own")
    endif()
    # tar takes each entry as what it is, a symbolic link as a link and not
    # what it points to, under any name, where a CMake list would split one
    # at a semicolon. Build trees stay out: build/, where the presets put
    # theirs (.gitignore leaves it out), and any folder with a CMakeCache.txt.
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS LC_ALL=C
                tar -c -f - --anchored --exclude=./build --exclude-tag-all=CMakeCache.txt
                    -C "${SOURCE_DIR}" .
        COMMAND "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS
                tar -x -f - -C "${stage}/${NAME}"
        COMMAND_ERROR_IS_FATAL ANY)

    # The time that git archive wrote into the tree this one was unpacked
    # from.
    include("${SOURCE_DIR}/cmake/commit-time.cmake" OPTIONAL)
    set(epoch "${W1_101166_ARCHIVE_COMMIT_TIME}")
    if(NOT epoch MATCHES "^[0-9]+$")
        set(epoch "$ENV{SOURCE_DATE_EPOCH}")
        if(NOT epoch MATCHES "^[0-9]+$")
            set(epoch "${FALLBACK_EPOCH}")
        endif()
        message(WARNING "dist: ${SOURCE_DIR} has no commit time, so the archive takes the build's date, and a build from it is dated by that date: neither was made by git")
    endif()
endif()

# GNU tar and gzip take options from the environment too, and tar sorts by
# the locale.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=TAR_OPTIONS --unset=GZIP LC_ALL=C
            tar -c --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                "--mtime=@${epoch}" --mode=u+w,go-w,a+rX
                -C "${stage}" -f - -- "${NAME}"
    COMMAND "${CMAKE_COMMAND}" -E env --unset=GZIP gzip -9 -n
    OUTPUT_FILE "${archive}.part"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${archive}.part" "${archive}")
file(REMOVE_RECURSE "${stage}")

file(SHA256 "${archive}" sum)
file(WRITE "${archive}.sha256" "${sum}  ${NAME}.tar.gz\n")
message(STATUS "dist: ${archive}")
