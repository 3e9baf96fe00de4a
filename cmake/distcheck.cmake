# `cmake --build BUILD --target distcheck` (see dist.cmake), as GNU's
# `make distcheck`: the archive is unpacked into BUILD/distcheck, made
# read-only and hashed; configured by BUILD's preset, built and its
# behaviour suite run; installed into a prefix and uninstalled; its program
# and packages compared with BUILD's; and hashed again. The read-only bits
# stop no superuser: the hashes show that the build wrote nothing into it.
# The folder is removed when all passed, and kept to look into when not.

if(NOT PRESET)
    # The leading blank keeps CMake from wrapping the one line.
    message(FATAL_ERROR " distcheck: ${BINARY_DIR} was configured without a preset, and distcheck configures the tree from the archive by this one's: configure it with cmake --preset")
endif()

set(top "${BINARY_DIR}/distcheck")
set(source "${top}/${NAME}")
set(build "${top}/build")
set(prefix "${top}/prefix")

# run(WHAT ARGS...): execute_process(COMMAND ARGS...), whose every command
# must succeed. A failure stops the check with WHAT on a line of its own,
# as CMake would wrap it in an error; what is kept is made writable again,
# so that whoever ran the check can remove it.
function(run what)
    message(STATUS "distcheck: ${what}")
    execute_process(COMMAND ${ARGN} RESULTS_VARIABLE results)
    if(NOT results MATCHES "^(0;)*0$")
        message(NOTICE "distcheck: ${what} failed: ${results}")
        execute_process(COMMAND chmod -R u+w "${top}")
        message(FATAL_ERROR "distcheck failed; ${top} is kept to look into")
    endif()
endfunction()
# Every entry of the unpacked tree, with its mode and time, a link's target
# and a file's SHA-256.
set(hash find . -printf "%M %T@ %p -> %l\\n" -type f -exec sha256sum -- {} +
    COMMAND env LC_ALL=C sort WORKING_DIRECTORY "${source}")

# What a run that was killed left, read-only.
execute_process(COMMAND chmod -R u+w "${top}" ERROR_QUIET)
file(REMOVE_RECURSE "${top}")
file(MAKE_DIRECTORY "${top}")

# In a UTF-8 locale, as the package presets pack: the folder's path may
# not be ASCII, and in another locale cmake -E tar reads no archive there
# and cpack makes no .deb.
set(utf8 "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8)
run("unpacking ${NAME}.tar.gz" ${utf8} "${CMAKE_COMMAND}" -E tar xzf "${BINARY_DIR}/${NAME}.tar.gz"
    WORKING_DIRECTORY "${top}")
run("making the unpacked tree read-only" chmod -R a-w "${source}")
run("hashing the unpacked tree" ${hash} OUTPUT_FILE "${top}/hashes-before")

run("configuring the unpacked tree by the preset ${PRESET}" "${CMAKE_COMMAND}" -S "${source}" -B "${build}" --preset "${PRESET}")
run("building the unpacked tree" "${CMAKE_COMMAND}" --build "${build}")
run("the behaviour suite of the unpacked tree" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -L behaviour --output-on-failure)

run("installing into ${prefix}" "${CMAKE_COMMAND}" --install "${build}" --prefix "${prefix}")
run("uninstalling" "${CMAKE_COMMAND}" --build "${build}" --target uninstall)
run("checking that the uninstall left nothing in ${prefix}"
    find "${prefix}" ! -type d -printf "left behind: %P\\n" -exec false {} +)

file(RELATIVE_PATH program "${BINARY_DIR}" "${PROGRAM}")
run("comparing ${program} built from the archive with ${PROGRAM}" cmp -- "${PROGRAM}" "${build}/${program}")
# A tree that makes no packages has no cpack configuration.
if(EXISTS "${BINARY_DIR}/CPackConfig.cmake")
    set(pack ${utf8} "${CMAKE_CPACK_COMMAND}")
    run("packing ${BINARY_DIR}" ${pack} --config "${BINARY_DIR}/CPackConfig.cmake" -B "${top}/packages-git")
    run("packing the unpacked tree" ${pack} --config "${build}/CPackConfig.cmake" -B "${top}/packages-archive")
    run("comparing the packages made from the archive, dated by its commit, with those of ${BINARY_DIR}"
        diff -r -q -x _CPack_Packages "${top}/packages-git" "${top}/packages-archive")
endif()

run("hashing the unpacked tree again" ${hash} OUTPUT_FILE "${top}/hashes-after")
run("checking that the build wrote nothing into the unpacked tree"
    diff -u "${top}/hashes-before" "${top}/hashes-after")

execute_process(COMMAND chmod -R u+w "${top}")
file(REMOVE_RECURSE "${top}")
message(STATUS "distcheck: ${NAME}.tar.gz is ready for distribution")
