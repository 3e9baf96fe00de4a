# The source archive (see dist.cmake): `git archive` of the commit checked
# out, gzipped without a name or time, so that cmake/commit-time.cmake
# (export-subst) carries the commit's time to a build without git.
#
# A refusal is one line: CMake wraps a message that starts with no blank.

# A .git of its own: a tree unpacked inside another repository is not that
# one's commit.
if(NOT EXISTS "${SOURCE_DIR}/.git")
    message(FATAL_ERROR " dist: ${SOURCE_DIR} is not a git checkout, and the archive is made of a commit")
endif()
find_program(GIT git REQUIRED)

# The checkout's own repository, with the user's config (which may vouch
# for its owner, safe.directory), even where a git hook that runs the
# build has pointed git elsewhere.
execute_process(COMMAND "${GIT}" rev-parse --local-env-vars OUTPUT_VARIABLE variables)
string(REGEX MATCHALL "[^\n]+" variables "${variables}")
foreach(variable IN LISTS variables)
    unset(ENV{${variable}})
endforeach()
set(git "${GIT}" -C "${SOURCE_DIR}")
execute_process(COMMAND ${git} rev-parse --verify "HEAD^{commit}"
    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# An archive of the commit, from a tree that holds more, would not build
# what this tree builds; nor would one without a submodule's files, which
# git archive leaves out.
execute_process(COMMAND ${git} --no-optional-locks status --porcelain
    OUTPUT_VARIABLE changes COMMAND_ERROR_IS_FATAL ANY)
if(changes)
    message(FATAL_ERROR " dist: ${SOURCE_DIR} has changes that are not committed (git status names them), and the archive holds the commit alone: commit them, or stash them")
endif()
execute_process(COMMAND ${git} ls-tree -r "--format=%(objectmode) %(path)" "${commit}"
    OUTPUT_VARIABLE entries COMMAND_ERROR_IS_FATAL ANY)
if(entries MATCHES "(^|\n)160000 ([^\n]*)")
    message(FATAL_ERROR " dist: ${CMAKE_MATCH_2} is a submodule, whose files the archive cannot hold")
endif()

# The user's and the system's git config and attributes, the repository's
# own, GIT_* variables and GZIP would each change what git archive and gzip
# give (core.autocrlf, tar.umask, an export-ignore): both run with none of
# them, git in a bare clone of its own, where the commit's .gitattributes
# alone count. The clone trusts the checkout's owner, as the user's own git
# did above.
set(stage "${BINARY_DIR}/dist-stage")
file(REMOVE_RECURSE "${stage}")
file(WRITE "${stage}/.gitconfig" "[safe]\n\tdirectory = *\n")
set(clean env -i "PATH=$ENV{PATH}" "HOME=${stage}" GIT_CONFIG_NOSYSTEM=1 GIT_ATTR_NOSYSTEM=1)
set(archive "${BINARY_DIR}/${NAME}.tar.gz")
execute_process(
    COMMAND ${clean} "${GIT}" clone -q --bare --shared -- "${SOURCE_DIR}" "${stage}/repository"
    COMMAND_ERROR_IS_FATAL ANY)
# Written aside and renamed: a failed run leaves no archive.
execute_process(
    COMMAND ${clean} "${GIT}" -C "${stage}/repository" -c tar.umask=022
        archive "--prefix=${NAME}/" "${commit}"
    COMMAND ${clean} gzip -9 -n
    OUTPUT_FILE "${archive}.part"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${archive}.part" "${archive}")
file(REMOVE_RECURSE "${stage}")

file(SHA256 "${archive}" sum)
file(WRITE "${archive}.sha256" "${sum}  ${NAME}.tar.gz\n")
message(STATUS "dist: ${archive}")
