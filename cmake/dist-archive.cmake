# The source archive, as `cmake --build BUILD --target dist` makes it (see
# dist.cmake): BUILD/NAME.tar.gz, with NAME.tar.gz.sha256 beside it.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DNAME=w1-101166-1.0.0
#         -DFALLBACK_EPOCH=... -P dist-archive.cmake
#
# In a git checkout it holds the files of the commit checked out, as
# `git archive` gives them from the commit alone (see below), so that
# cmake/commit-time.cmake carries the commit's time to a build without git. Changes that are not committed are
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
file(MAKE_DIRECTORY "${stage}/${NAME}" "${stage}/home")

# git, GNU tar and gzip take settings from the environment and from the
# user's files (TAR_OPTIONS, GZIP, a gitconfig or attributes in HOME, the
# system's), and tar sorts by the locale: none of them may change what
# the archive holds, so each runs with nothing of the user's but PATH.
string(REPLACE ";" "\\;" path "$ENV{PATH}")
set(clean env -i "PATH=${path}" "HOME=${stage}/home" LC_ALL=C TZ=UTC0
    GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_ATTR_NOSYSTEM=1)

if(EXISTS "${SOURCE_DIR}/.git")
    find_program(GIT_EXECUTABLE git)
    if(NOT GIT_EXECUTABLE)
        message(FATAL_ERROR "dist: ${SOURCE_DIR} is a git checkout, and git, which says what belongs in the archive, was not found")
    endif()
    # The checkout's own repository, with the user's config (which may
    # vouch for its owner, safe.directory), even where a git hook that runs
    # the build has pointed git elsewhere.
    set(git "${CMAKE_COMMAND}" -E env --unset=GIT_DIR --unset=GIT_WORK_TREE
        --unset=GIT_COMMON_DIR --unset=GIT_INDEX_FILE --unset=GIT_OBJECT_DIRECTORY
        --unset=GIT_ALTERNATE_OBJECT_DIRECTORIES --unset=GIT_NAMESPACE
        "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}")
    execute_process(
        COMMAND ${git} rev-parse --path-format=absolute --git-path objects --git-path shallow
            --show-object-format "HEAD^{commit}"
        OUTPUT_VARIABLE head
        ERROR_VARIABLE git_error
        RESULT_VARIABLE git_failed
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" head "${head}")
    list(LENGTH head lines)
    if(git_failed OR NOT lines EQUAL 4)
        message(FATAL_ERROR "dist: git cannot read the commit of ${SOURCE_DIR}: ${git_error}")
    endif()
    list(GET head 0 objects)
    list(GET head 1 shallow)
    list(GET head 2 object_format)
    list(GET head 3 commit)

    execute_process(
        COMMAND ${git} --no-optional-locks status --porcelain --untracked-files=normal
        OUTPUT_VARIABLE changes
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    if(changes)
        string(REPLACE "\n" "\n  " changes "  ${changes}")
        message(WARNING "dist: the archive holds the commit ${commit}; what this tree has that the commit has not is left out:\n${changes}")
    endif()
    # git archive leaves a submodule's files out, and the archive would not
    # build what the commit builds.
    execute_process(
        COMMAND ${git} ls-tree -r "--format=%(objectmode) %(path)" "${commit}"
        OUTPUT_VARIABLE entries
        COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCH "(^|\n)160000 [^\n]*" submodule "${entries}")
    if(submodule)
        string(REGEX REPLACE "^\n?160000 " "" submodule "${submodule}")
        message(FATAL_ERROR "dist: ${submodule} is a submodule, whose files the archive cannot hold")
    endif()

    # git archive reads the config and info/attributes of the repository
    # it runs in, where core.autocrlf, core.eol or a local export-ignore
    # would change what it gives. It runs in a repository of its own that
    # borrows the objects, so that only what is committed counts: the
    # blobs as they are, with export-ignore and export-subst as the
    # commit's .gitattributes say, and no conversion of line ends or
    # encodings, $Id$ or filter, whatever those say.
    set(repository "${stage}/repository")
    execute_process(
        COMMAND ${clean} "${GIT_EXECUTABLE}" init -q --bare --template= "--object-format=${object_format}" "${repository}"
        COMMAND_ERROR_IS_FATAL ANY)
    file(WRITE "${repository}/objects/info/alternates" "${objects}\n")
    # A shallow clone's commit names parents it has not.
    if(EXISTS "${shallow}")
        file(COPY_FILE "${shallow}" "${repository}/shallow")
    endif()
    file(WRITE "${repository}/info/attributes" "* -text -eol -ident -filter -working-tree-encoding\n")
    set(git ${clean} "${GIT_EXECUTABLE}" "--git-dir=${repository}")
    execute_process(
        COMMAND ${git} show -s --format=%ct "${commit}"
        OUTPUT_VARIABLE epoch
        OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(
        COMMAND ${git} archive --format=tar "${commit}"
        COMMAND ${clean} tar -x -f - -C "${stage}/${NAME}"
        COMMAND_ERROR_IS_FATAL ANY)
    # A folder whose files are all export-ignore is no file of the commit:
    # git archive gives it, empty, and it is left out.
    execute_process(
        COMMAND ${clean} find "${stage}/${NAME}" -mindepth 1 -depth -type d -empty -delete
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
        COMMAND ${clean} tar -c -f - --anchored --exclude=./build --exclude-tag-all=CMakeCache.txt
                    -C "${SOURCE_DIR}" .
        COMMAND ${clean} tar -x -f - -C "${stage}/${NAME}"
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

execute_process(
    COMMAND ${clean} tar -c --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
                "--mtime=@${epoch}" --mode=u+w,go-w,a+rX
                -C "${stage}" -f - -- "${NAME}"
    COMMAND ${clean} gzip -9 -n
    OUTPUT_FILE "${archive}.part"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${archive}.part" "${archive}")
file(REMOVE_RECURSE "${stage}")

file(SHA256 "${archive}" sum)
file(WRITE "${archive}.sha256" "${sum}  ${NAME}.tar.gz\n")
message(STATUS "dist: ${archive}")
