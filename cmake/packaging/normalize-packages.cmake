# After cpack has packed: what in the packages still depends on who packed
# them, taken away by the step their kind's row names, normalize_STEP
# below, each one tool's work. A kind with no step stops the packing:
# nothing is shipped that was not made the same. cpack writes the
# checksums after this.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# tar and gzip take options from the environment as well; the packer's
# must not change the packages.
unset(ENV{TAR_OPTIONS})
unset(ENV{GZIP})

# A package that cannot be made the same is taken away, so that none is
# left behind that was not; the leading blank keeps CMake from wrapping
# the one line.
function(refuse package why)
    file(REMOVE "${package}")
    message(FATAL_ERROR " ${package}: ${why}, so it was removed")
endfunction()

# run(PACKAGE COMMAND...): the step's tool, whose reason, should it fail,
# refuses the package.
function(run package)
    execute_process(COMMAND ${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT results MATCHES "^0(;0)*$")
        # Its last line says why; a tool not found, the status.
        string(REGEX REPLACE ".*\n" "" why "${why}")
        if(why STREQUAL "")
            set(why "${results}")
        endif()
        refuse("${package}" "${ARGV1}: ${why}")
    endif()
endfunction()

# The .deb's ar archive takes its members' modes from the umask, and
# cpack's .zip records the packer's uid and gid and the order the files
# were found in: Debian's strip-nondeterminism, which debhelper runs on
# every Debian package, normalises both. Its ar normaliser is off unless
# asked for, and it knows a .deb by what it is, not by its name.
function(normalize_ar package)
    run("${package}" strip-nondeterminism --type ar --normalizers=+ar --timestamp "${epoch}" "${package}")
endfunction()
function(normalize_zip package)
    run("${package}" strip-nondeterminism --type zip --timestamp "${epoch}" "${package}")
endfunction()

# strip-nondeterminism cannot rewrite a .tar.gz: GNU tar packs the staged
# files (whose modes are set) again, sorted, owned by 0/0 and unnamed.
function(normalize_tar package)
    get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    run("${package}" tar -c --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
        "--mtime=@${epoch}" -C "${staging}" -- "${top}" COMMAND gzip -9 -n OUTPUT_FILE "${package}")
endfunction()

# rpmbuild makes the .rpm the same by itself, dated by SOURCE_DATE_EPOCH.
# But it drops a %changelog entry it cannot read (a date before 1990, or
# past its 32 bits), and every one after it, and still succeeds: the
# package must carry them all.
function(normalize_rpm package)
    file(STRINGS "${CPACK_RPM_CHANGELOG_FILE}" written REGEX "^\\* ")
    list(LENGTH written written)
    execute_process(COMMAND rpm -qp --qf "%{CHANGELOGTIME:arraysize}" "${package}"
        OUTPUT_VARIABLE carried COMMAND_ERROR_IS_FATAL ANY)
    if(NOT carried EQUAL written)
        refuse("${package}" "rpmbuild kept ${carried} of the ${written} entries of its changelog, ${CPACK_RPM_CHANGELOG_FILE}")
    endif()
endfunction()

# cpack has no generator for an .msi: the archive it made in its place is
# replaced by the .msi of the same staged files (texts/msi.py), from
# msi.wxs.in filled here. Every version's package has the one upgrade
# code, by which Windows Installer knows an older one to replace: it must
# never change. The product code follows from it and the version.
function(normalize_msi package)
    set(NAME "${CPACK_W1_101166_PROJECT}")
    set(VERSION "${CPACK_PACKAGE_VERSION}")
    set(UPGRADE_CODE 7674ED51-6BA6-4188-8CEE-AC9614E84C55)
    string(UUID PRODUCT_CODE NAMESPACE ${UPGRADE_CODE} NAME "product ${VERSION}" TYPE SHA1 UPPER)
    set(PROGRAM_COMPONENT "file_bin_${NAME}.exe")
    set(PROGRAM_FOLDER dir_bin)
    # The project's page, where the releaser names it (tools/release --help),
    # by CPack's own name for it, here alone.
    set(CPACK_PACKAGE_HOMEPAGE_URL "$ENV{W1_101166_HOMEPAGE}")
    # XML's escapes, for the texts that may hold its marks.
    foreach(field VENDOR CONTACT DESCRIPTION_SUMMARY HOMEPAGE_URL)
        string(REPLACE "&" "&amp;" value "${CPACK_PACKAGE_${field}}")
        string(REPLACE "<" "&lt;" value "${value}")
        string(REPLACE ">" "&gt;" value "${value}")
        string(REPLACE "\"" "&quot;" ${field} "${value}")
    endforeach()
    # Settings' links, "about" and "help", to the project's page.
    set(LINKS "")
    if(NOT HOMEPAGE_URL STREQUAL "")
        set(LINKS "<Property Id=\"ARPURLINFOABOUT\" Value=\"${HOMEPAGE_URL}\"/><Property Id=\"ARPHELPLINK\" Value=\"${HOMEPAGE_URL}\"/>")
    endif()
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msi.wxs.in" "${package}.wxs" @ONLY)
    execute_process(
        COMMAND "${CPACK_W1_101166_PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/texts/msi.py" "${package}.wxs"
            "${CPACK_TEMPORARY_DIRECTORY}" "${package}" "${epoch}" "${PROGRAM_COMPONENT}" "${PROGRAM_FOLDER}"
            "${CPACK_W1_101166_MSI_PROGRAM_VERSION}"
        RESULT_VARIABLE failed
        ERROR_VARIABLE why
        ERROR_STRIP_TRAILING_WHITESPACE)
    file(REMOVE "${package}.wxs")
    if(failed)
        refuse("${package}" "${why}")
    endif()
endfunction()

set(step "normalize_${W1_101166_KIND_${CPACK_GENERATOR}_normaliser}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT COMMAND "${step}")
        refuse("${package}" "no way is known here to make this kind of package the same whoever packs it (add a row to cmake/packaging/package-kinds.txt, and its step to cmake/packaging/normalize-packages.cmake)")
    endif()
    cmake_language(CALL "${step}" "${package}")
endforeach()
