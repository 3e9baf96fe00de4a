# cpack runs this before it packs and after, before it writes the
# checksums: what in the packages would depend on who packed them, or
# when, is taken away. After, by the step of the package's kind,
# normalize_KIND below; a kind with no step stops the packing.

set(epoch "$ENV{SOURCE_DATE_EPOCH}")

# Before: the folders the install makes follow the umask, so every mode
# is set, 0755 or 0644; and every file takes the date of the build, since
# rpmbuild only brings later times down to it and a build tree can hold
# older files.
if(NOT DEFINED CPACK_PACKAGE_FILES)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
    execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND touch -h -d "@${epoch}" ${entries} COMMAND_ERROR_IS_FATAL ANY)
    return()
endif()

# tar and gzip take options from the environment as well; the packer's
# must not change the packages.
unset(ENV{TAR_OPTIONS})
unset(ENV{GZIP})

# A package that cannot be made the same is taken away, or cpack would
# ship it; the leading blank keeps CMake from wrapping the one line.
function(refuse package why)
    file(REMOVE "${package}")
    message(FATAL_ERROR " ${package}: ${why}, so it was removed")
endfunction()

# run(PACKAGE COMMAND...): the step's tool, whose last line on standard
# error, or else its status, refuses the package should it fail.
function(run package)
    execute_process(COMMAND ${ARGN} RESULTS_VARIABLE results ERROR_VARIABLE why ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT results MATCHES "^0(;0)*$")
        string(REGEX REPLACE ".*\n" "" why "${why}")
        if(why STREQUAL "")
            set(why "${results}")
        endif()
        cmake_path(GET ARGV1 FILENAME tool)
        refuse("${package}" "${tool}: ${why}")
    endif()
endfunction()

# The .deb's ar archive takes its members' modes from the umask, and
# cpack's .zip records the packer's uid and gid and the order the files
# were found in: Debian's strip-nondeterminism, which debhelper runs on
# every Debian package, normalises both. Its ar normaliser is off unless
# asked for, and it knows a .deb by what it is, not by its name.
function(normalize_DEB package)
    run("${package}" strip-nondeterminism --type ar --normalizers=+ar --timestamp "${epoch}" "${package}")
endfunction()
function(normalize_ZIP package)
    run("${package}" strip-nondeterminism --type zip --timestamp "${epoch}" "${package}")
endfunction()

# strip-nondeterminism cannot rewrite a .tar.gz: GNU tar packs the staged
# files again, sorted, owned by 0/0 and unnamed.
function(normalize_TGZ package)
    get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    run("${package}" tar -c --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
        "--mtime=@${epoch}" -C "${staging}" -- "${top}" COMMAND gzip -9 -n OUTPUT_FILE "${package}")
endfunction()

# rpmbuild makes the .rpm the same by itself, dated by SOURCE_DATE_EPOCH.
# But it drops a %changelog entry it cannot read (a date before 1990, or
# past its 32 bits), and every one after it, and still succeeds: the
# package must carry them all.
function(normalize_RPM package)
    file(STRINGS "${CPACK_RPM_CHANGELOG_FILE}" written REGEX "^\\* ")
    list(LENGTH written written)
    execute_process(COMMAND rpm -qp --qf "%{CHANGELOGTIME:arraysize}" "${package}"
        OUTPUT_VARIABLE carried COMMAND_ERROR_IS_FATAL ANY)
    if(NOT carried EQUAL written)
        refuse("${package}" "rpmbuild kept ${carried} of the ${written} entries of its changelog, ${CPACK_RPM_CHANGELOG_FILE}")
    endif()
endfunction()

# cpack has no generator for an .msi: the archive it made in its place is
# replaced by the .msi of the same staged files (texts/msi.py, msi.wxs).
# Every version has the one upgrade code, by which Windows Installer knows
# an older one to replace: it must never change. The product code follows
# from it and the version. The releaser names the project's page to cpack.
function(normalize_MSI package)
    set(upgrade_code 7674ED51-6BA6-4188-8CEE-AC9614E84C55)
    string(UUID product_code NAMESPACE ${upgrade_code} NAME "product ${CPACK_PACKAGE_VERSION}" TYPE SHA1 UPPER)
    # A ';' of the page's own, not a list's.
    string(REPLACE ";" "\\;" page "$ENV{W1_101166_HOMEPAGE}")
    run("${package}" "${CPACK_W1_101166_PYTHON}" "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/texts/msi.py"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msi.wxs" "${CPACK_TEMPORARY_DIRECTORY}" "${package}" "${epoch}"
        "NAME=${CPACK_W1_101166_PROJECT}" "VERSION=${CPACK_PACKAGE_VERSION}" "VENDOR=${CPACK_PACKAGE_VENDOR}"
        "UPGRADE_CODE=${upgrade_code}" "PRODUCT_CODE=${product_code}" "CONTACT=${CPACK_PACKAGE_CONTACT}"
        "SUMMARY=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" "HOMEPAGE=${page}"
        "PROGRAM=file_bin_${CPACK_W1_101166_PROJECT}.exe" "PROGRAM_FOLDER=dir_bin"
        "PROGRAM_VERSION=${CPACK_W1_101166_PROGRAM_VERSION}")
endfunction()

set(step "normalize_${W1_101166_KIND_${CPACK_GENERATOR}_name}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT COMMAND "${step}")
        refuse("${package}" "no way is known here to make this kind of package the same whoever packs it (add a row to cmake/packaging/package-kinds.txt, and its step to cmake/packaging/normalize-packages.cmake)")
    endif()
    cmake_language(CALL "${step}" "${package}")
endforeach()
