# `cmake --build BUILD --target distcheck` (see dist.cmake): what GNU's
# `make distcheck` does, for this project. The archive that dist made is
# unpacked into BUILD/distcheck and made read-only; configured by the preset
# BUILD was configured with, built out of tree, and its behaviour suite run;
# the program is installed into a staging prefix and uninstalled, leaving
# nothing behind; and the program and packages it gives are compared, byte
# for byte, with those of BUILD. The unpacked tree is listed, each file
# with its hash, before and after: the read-only bits stop no superuser,
# and so the listing is what shows, whoever runs it, that the build wrote
# nothing into its source tree.
#
# The folder is removed when all passed, and kept to look into when not.

foreach(variable IN ITEMS BINARY_DIR NAME CONFIG PROGRAM PRESET EPOCH RELEASER_VARIABLES)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "distcheck.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT PRESET)
    # The leading blank keeps CMake from wrapping the one line.
    message(FATAL_ERROR " distcheck: ${BINARY_DIR} was configured without a preset, and distcheck configures the tree from the archive by this one's: configure it with cmake --preset")
endif()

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
# Runs a command; a failure stops the check, naming what failed.
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
    if(failed)
        fail("${what} failed: ${failed}")
    endif()
endfunction()
# Every entry of the unpacked tree, with its type, mode and time, a link's
# target and a file's SHA-256, into the file FILE.
function(list_tree file)
    execute_process(
        COMMAND find . -printf "%M %T@ %p -> %l\\n" -type f -exec sha256sum -- {} +
        COMMAND env LC_ALL=C sort
        WORKING_DIRECTORY "${source}"
        OUTPUT_FILE "${file}"
        RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
        fail("listing the unpacked tree failed: ${results}")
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

step("unpacking ${archive}")
run("unpacking the archive" tar -x -z -f "${archive}" -C "${top}/source")
file(GLOB unpacked RELATIVE "${top}/source" "${top}/source/*")
if(NOT unpacked STREQUAL NAME)
    fail("the archive should hold one folder, ${NAME}, and holds: ${unpacked}")
endif()
run("making the unpacked tree read-only" chmod -R a-w "${top}/source")
list_tree("${top}/tree-before")

include("${source}/cmake/commit-time.cmake")
if(NOT W1_101166_ARCHIVE_COMMIT_TIME STREQUAL EPOCH)
    fail("${BINARY_DIR} is dated ${EPOCH}, and the archive by its commit, ${W1_101166_ARCHIVE_COMMIT_TIME}, so their packages would differ: was ${BINARY_DIR} configured with SOURCE_DATE_EPOCH set? Configure it without")
endif()

step("configuring ${build} by the preset ${PRESET}")
run("configuring the unpacked tree" "${CMAKE_COMMAND}" -S "${source}" -B "${build}" --preset "${PRESET}")
step("building ${build}")
run("building the unpacked tree" "${CMAKE_COMMAND}" --build "${build}" --config "${CONFIG}")
# The suite that runs the program, where the preset registers it.
step("running the behaviour suite of ${build}")
run("the behaviour suite of the unpacked tree" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -C "${CONFIG}"
    -L behaviour --output-on-failure)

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

step("listing the unpacked tree again")
list_tree("${top}/tree-after")
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${top}/tree-before" "${top}/tree-after"
    RESULT_VARIABLE differ)
if(differ)
    fail("the unpacked tree has changed, so the build writes into its source tree: ${top}/tree-before and tree-after tell how")
endif()

execute_process(COMMAND chmod -R u+w "${top}")
file(REMOVE_RECURSE "${top}")
message(STATUS "distcheck: ${NAME}.tar.gz is ready for distribution")
