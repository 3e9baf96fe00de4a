# `cmake --build BUILD --target distcheck` (see dist.cmake): what GNU's
# `make distcheck` does, for this project. First, in a git checkout, the
# archive is held against the commit checked out, file by file and byte
# by byte (dist-compare.py), before anything is built. Then it is unpacked
# into BUILD/distcheck, made read-only, configured like BUILD and built
# out of tree; the program is installed into a staging prefix and
# uninstalled, leaving nothing behind; and the program and packages it
# gives are compared, byte for byte, with those of BUILD, whose suites
# have run: on the same files and the same bytes, the suites would only
# run again. Last, the archive made again from the unpacked tree must be the
# same: the read-only bits stop no superuser, and so this is what shows,
# whoever runs it, that the build wrote nothing into its source tree.
#
# The folder is removed when all passed, and kept to look into when not.

foreach(variable IN ITEMS SOURCE_DIR BINARY_DIR NAME CONFIG PROGRAM ARGS_FILE EPOCH PYTHON RELEASER_VARIABLES)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "distcheck.cmake needs -D${variable}=...")
    endif()
endforeach()

set(top "${BINARY_DIR}/distcheck")
set(archive "${BINARY_DIR}/${NAME}.tar.gz")
set(source "${top}/source/${NAME}")
set(build "${top}/build")
set(prefix "${top}/prefix")

function(step what)
    message(STATUS "distcheck: ${what}")
endfunction()
# The reason on a line of its own, as CMake would wrap it in an error. What
# is kept is made writable again, so that whoever ran the check can remove it.
function(fail what)
    message(NOTICE "distcheck: ${what}")
    execute_process(COMMAND chmod -R u+w "${top}")
    message(FATAL_ERROR "distcheck failed; ${top} is kept to look into")
endfunction()
# Runs a command; a failure stops the check, naming what failed. The
# command's words are read whole, as ARGN would not: a compiler given with
# its own arguments is one word that holds semicolons.
function(run what)
    cmake_parse_arguments(PARSE_ARGV 1 command "" "" "")
    execute_process(COMMAND ${command_UNPARSED_ARGUMENTS} RESULT_VARIABLE failed)
    if(failed)
        fail("${what} failed: ${failed}")
    endif()
endfunction()

# A build from the archive is dated by the commit's time that it carries;
# the date that SOURCE_DATE_EPOCH gives would hide whether it does. The
# packages compared are unsigned: a signature carries the time it was made.
unset(ENV{SOURCE_DATE_EPOCH})
# The caller's tar and gzip options would unpack a good archive as another.
unset(ENV{TAR_OPTIONS})
unset(ENV{GZIP})
separate_arguments(RELEASER_VARIABLES)
foreach(variable IN LISTS RELEASER_VARIABLES)
    unset(ENV{${variable}})
endforeach()

if(EXISTS "${top}")
    execute_process(COMMAND chmod -R u+w "${top}")
    file(REMOVE_RECURSE "${top}")
endif()
file(MAKE_DIRECTORY "${top}/source")

# What dist made, read apart from how it made it: by Python's tarfile,
# against git's own tree of the commit. Without git (a tree unpacked from
# an archive) there is no commit to hold it against.
if(EXISTS "${SOURCE_DIR}/.git")
    step("holding ${archive} against the commit checked out in ${SOURCE_DIR}")
    find_program(GIT_EXECUTABLE git)
    # The packages' interpreter where the tree makes packages; any python3
    # else, found only now, so that configuring a tree that makes none runs
    # no Python.
    if(NOT PYTHON)
        # Given empty (-D sets the cache), it would count as found.
        unset(PYTHON CACHE)
        unset(PYTHON)
        find_program(PYTHON NAMES python3)
    endif()
    foreach(tool IN ITEMS GIT_EXECUTABLE:git PYTHON:python3)
        string(REGEX MATCH "^[^:]*" variable "${tool}")
        if(NOT ${variable})
            string(REGEX MATCH "[^:]*$" name "${tool}")
            fail("${SOURCE_DIR} is a git checkout, and the archive is held against its commit with git and Python 3, and ${name} was not found")
        endif()
    endforeach()
    execute_process(
        COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/dist-compare.py"
            "${GIT_EXECUTABLE}" "${SOURCE_DIR}" "${archive}" "${NAME}" "${top}"
        RESULT_VARIABLE differ)
    if(differ EQUAL 1)
        fail("${archive} is not the commit checked out in ${SOURCE_DIR}")
    elseif(differ)
        fail("${archive} could not be held against the commit checked out in ${SOURCE_DIR}: ${differ}")
    endif()
else()
    step("${SOURCE_DIR} is not a git checkout, so there is no commit to hold the archive against")
endif()

step("unpacking ${archive}")
run("unpacking the archive" tar -x -z -f "${archive}" -C "${top}/source")
file(GLOB unpacked RELATIVE "${top}/source" "${top}/source/*")
if(NOT unpacked STREQUAL NAME)
    fail("the archive should hold one folder, ${NAME}, and holds: ${unpacked}")
endif()
run("making the unpacked tree read-only" chmod -R a-w "${top}/source")

include("${source}/cmake/commit-time.cmake")
if(NOT W1_101166_ARCHIVE_COMMIT_TIME STREQUAL EPOCH)
    fail("${BINARY_DIR} is dated ${EPOCH}, and the archive by its commit, ${W1_101166_ARCHIVE_COMMIT_TIME}, so their packages would differ: was ${BINARY_DIR} configured with SOURCE_DATE_EPOCH set? Configure it without")
endif()

# One argument a line; a compiler given with its own arguments is a list,
# so its semicolons stay within its line.
file(READ "${ARGS_FILE}" args)
string(REPLACE "@W1_SOURCE@" "${source}" args "${args}")
string(REPLACE ";" "\\;" args "${args}")
string(REGEX REPLACE "\n$" "" args "${args}")
string(REPLACE "\n" ";" args "${args}")

step("configuring ${build}")
run("configuring the unpacked tree" "${CMAKE_COMMAND}" -S "${source}" -B "${build}" ${args})
step("building ${build}")
run("building the unpacked tree" "${CMAKE_COMMAND}" --build "${build}" --config "${CONFIG}")

step("installing into ${prefix}, and uninstalling")
run("installing" "${CMAKE_COMMAND}" --install "${build}" --config "${CONFIG}" --prefix "${prefix}")
file(RELATIVE_PATH program "${BINARY_DIR}" "${PROGRAM}")
get_filename_component(program_name "${PROGRAM}" NAME)
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
if(NOT installed MATCHES "(^|;)bin/${program_name}(;|$)")
    fail("the install put no bin/${program_name} into ${prefix}: ${installed}")
endif()
run("uninstalling" "${CMAKE_COMMAND}" --build "${build}" --config "${CONFIG}" --target uninstall)
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
if(left)
    list(JOIN left ", " left)
    fail("the uninstall left files behind in ${prefix}: ${left}")
endif()

step("comparing the program and the packages with those of ${BINARY_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${PROGRAM}" "${build}/${program}"
    RESULT_VARIABLE differ)
if(differ)
    fail("${program} built from the archive differs from ${PROGRAM}")
endif()
# A tree that makes no packages has no cpack configuration, and nor must
# the one from the archive.
foreach(tree IN ITEMS git dist)
    if(tree STREQUAL "git")
        set(config "${BINARY_DIR}/CPackConfig.cmake")
    else()
        set(config "${build}/CPackConfig.cmake")
    endif()
    set(packages_${tree} "")
    if(EXISTS "${config}")
        # In a UTF-8 locale, as the package presets pack: the folder's path
        # may not be ASCII.
        run("packing the ${tree} build" "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 "${CMAKE_CPACK_COMMAND}" --config "${config}" -C "${CONFIG}" -B "${top}/packages-${tree}")
        file(GLOB packages_${tree} LIST_DIRECTORIES false RELATIVE "${top}/packages-${tree}" "${top}/packages-${tree}/*")
    endif()
endforeach()
if(NOT packages_git STREQUAL packages_dist)
    fail("the packages differ: from git ${packages_git}, from the archive ${packages_dist}")
endif()
foreach(package IN LISTS packages_git)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E compare_files "${top}/packages-git/${package}" "${top}/packages-dist/${package}"
        RESULT_VARIABLE differ)
    if(differ)
        fail("${package} made from the archive differs from the one made from git")
    endif()
endforeach()

step("making the archive again from the unpacked tree")
run("making the archive from the unpacked tree" "${CMAKE_COMMAND}" --build "${build}" --config "${CONFIG}" --target dist)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${archive}" "${build}/${NAME}.tar.gz"
    RESULT_VARIABLE differ)
if(differ)
    fail("the archive made from the unpacked tree, ${build}/${NAME}.tar.gz, differs from ${archive}: the unpacked tree has changed, or the archive does not make itself again")
endif()

execute_process(COMMAND chmod -R u+w "${top}")
file(REMOVE_RECURSE "${top}")
message(STATUS "distcheck: ${NAME}.tar.gz is ready for distribution")
