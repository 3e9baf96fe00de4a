# The source archive, as `cmake --build BUILD --target dist` makes it (see
# dist.cmake): BUILD/NAME.tar.gz, with NAME.tar.gz.sha256 beside it.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DNAME=w1-101166-1.0.0 -P dist-archive.cmake
#
# It is `git archive` of the commit checked out, gzipped without a name or
# time, so that cmake/commit-time.cmake (export-subst) carries the commit's
# time to a build without git.

foreach(variable IN ITEMS SOURCE_DIR BINARY_DIR NAME)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "dist-archive.cmake needs -D${variable}=...")
    endif()
endforeach()
# The reason on one line: CMake wraps a message that starts with no blank.
function(refuse why)
    message(FATAL_ERROR " dist: ${why}")
endfunction()

if(NOT EXISTS "${SOURCE_DIR}/.git")
    refuse("${SOURCE_DIR} is not a git checkout, and the archive is made of a commit")
endif()
find_program(GIT_EXECUTABLE git)
if(NOT GIT_EXECUTABLE)
    refuse("git, which makes the archive, was not found")
endif()

# The checkout's own repository, with the user's config (which may vouch
# for its owner, safe.directory), even where a git hook that runs the
# build has pointed git elsewhere.
foreach(variable IN ITEMS GIT_DIR GIT_WORK_TREE GIT_COMMON_DIR GIT_INDEX_FILE
        GIT_OBJECT_DIRECTORY GIT_ALTERNATE_OBJECT_DIRECTORIES GIT_NAMESPACE)
    unset(ENV{${variable}})
endforeach()
set(git "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}")
execute_process(COMMAND ${git} rev-parse --verify "HEAD^{commit}"
    OUTPUT_VARIABLE commit ERROR_VARIABLE error RESULT_VARIABLE failed
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
if(failed)
    string(REGEX REPLACE "\n.*" "" error "${error}")
    refuse("git cannot read the commit of ${SOURCE_DIR}: ${error}")
endif()
# An archive that holds the commit, from a tree that holds more, would not
# build what this tree builds.
execute_process(COMMAND ${git} --no-optional-locks status --porcelain
    OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
    refuse("${SOURCE_DIR} has changes that are not committed (git status names them), and the archive holds the commit alone: commit them, or stash them")
endif()
# git archive leaves a submodule's files out, and the archive would not
# build what the commit builds.
execute_process(COMMAND ${git} ls-tree -r "--format=%(objectmode) %(path)" "${commit}"
    OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
if(entries MATCHES "(^|\n)160000 ([^\n]*)")
    refuse("${CMAKE_MATCH_2} is a submodule, whose files the archive cannot hold")
endif()

# git archive reads the config and info/attributes of its repository, the
# user's and the system's config and attributes, and GIT_* variables:
# there, core.autocrlf, core.eol, tar.umask or an export-ignore would
# change what it gives. So it runs in a bare clone of its own, with nothing
# of the user's; the commit's .gitattributes alone count. gzip too reads
# the environment (GZIP).
set(stage "${BINARY_DIR}/dist-stage")
file(REMOVE_RECURSE "${stage}")
# The user's git trusted the checkout above; the clone, which checks its
# owner again, would stop at a checkout of another user's.
file(WRITE "${stage}/.gitconfig" "[safe]\n\tdirectory = *\n")
string(REPLACE ";" "\\;" path "$ENV{PATH}")
set(clean env -i "PATH=${path}" "HOME=${stage}" GIT_CONFIG_NOSYSTEM=1 GIT_ATTR_NOSYSTEM=1)
set(archive "${BINARY_DIR}/${NAME}.tar.gz")
execute_process(
    COMMAND ${clean} "${GIT_EXECUTABLE}" clone -q --bare --shared -- "${SOURCE_DIR}" "${stage}/repository"
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(
    COMMAND ${clean} "${GIT_EXECUTABLE}" -C "${stage}/repository" -c tar.umask=022
        archive --format=tar "--prefix=${NAME}/" "${commit}"
    COMMAND ${clean} gzip -9 -n
    OUTPUT_FILE "${archive}.part"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${archive}.part" "${archive}")
file(REMOVE_RECURSE "${stage}")

file(SHA256 "${archive}" sum)
file(WRITE "${archive}.sha256" "${sum}  ${NAME}.tar.gz\n")
message(STATUS "dist: ${archive}")
