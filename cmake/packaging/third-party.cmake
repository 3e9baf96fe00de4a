# The code in the program that is not ours, and what the packages say of
# it. The program is linked statically, so it holds parts of its C library
# and of the compiler's runtime, whose licences ask that their notices go
# with every copy. Those parts are a fixed list, W1_101166_THIRD_PARTY
# below; texts/notices.py copies each one's notices, whole, from the
# copyright file of the Debian package that ships it: the .deb carries
# them in its copyright file, the other packages as THIRD-PARTY-NOTICES.
# Once cpack has made a package, sbom.cmake has texts/sbom.py write a
# CycloneDX SBOM beside it. The link writes a map, from which
# tests/third-party.bats holds the program to the list.
#
# Whether this tree makes packages at all is cmake/options.cmake's
# decision (W1_101166_MAKES_PACKAGES); W1_101166_PYTHON, found there, runs
# the text steps, texts/run.py and a module for each step beside it.

include_guard(GLOBAL)
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../compiler.cmake")

# The text steps' program, and what each step run at build time is made
# of besides its own module.
set(W1_101166_TEXTS "${CMAKE_CURRENT_LIST_DIR}/texts/run.py")
set(W1_101166_TEXTS_FILES "${W1_101166_TEXTS}" "${CMAKE_CURRENT_LIST_DIR}/texts/common.py")

if(NOT W1_101166_MAKES_PACKAGES)
    return()
endif()

# The components linked into the program, a row each: the system; the
# component; its licence, an SPDX expression; a file the link takes from
# it, by which dpkg finds the Debian package that ships it (a bare name is
# the compiler's, as -print-file-name finds it); and all that the link may
# take from that file's folder, an archive's members as ARCHIVE(MEMBER),
# MEMBER a glob. A component linked in that no row names fails
# tests/third-party.bats, as does a file or member no row allows.
#
# The licences are those of the parts a C program links. musl is MIT as a
# whole (its start files are public domain). Of MinGW-w64's runtime, the
# start-up code is public domain, the rest ZPL-2.1. libgcc, with GCC's
# crtbegin and crtend, is GPL-3.0-or-later with the runtime library
# exception, which asks nothing of the program it is linked into.
#
# MinGW-w64's own printf's floating-point conversions (gdtoa, and
# mingw_pformat.c, which calls them) are under terms of their own, which
# Debian's copyright file calls Lucent and ZPL-2.1 does not cover. The .exe
# takes msvcrt.dll's printf instead (cmake/build-flags.cmake): so of
# libmingwex.a, where they are, only the members named may be linked.
set(W1_101166_THIRD_PARTY
    "linux|musl|MIT|${W1_101166_MUSL_LIBRARY_DIR}/libc.a|rcrt1.o crti.o crtn.o libc.a(*)"
    "linux|libgcc|GPL-3.0-or-later WITH GCC-exception-3.1|libgcc.a|crtbeginS.o crtendS.o libgcc.a(*)"
    "windows|mingw-w64|ZPL-2.1|libmingwex.a|crt2.o libkernel32.a(*) libmingw32.a(*) libmsvcrt.a(*) libmingwex.a(lib64_libmingwex_a-mingw_matherr.o)"
    "windows|libgcc|GPL-3.0-or-later WITH GCC-exception-3.1|libgcc.a|crtbegin.o crtend.o libgcc.a(*)")

# This system's rows, for the notices step and for tests/CMakeLists.txt:
# W1_101166_THIRD_PARTY_LINKED, a line each, COMPONENT|FILE|MAY LINK, the
# file by its real path.
if(WIN32)
    set(system windows)
else()
    set(system linux)
endif()
set(W1_101166_THIRD_PARTY_LINKED "")
set(components "")
foreach(row IN LISTS W1_101166_THIRD_PARTY)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 row_system)
    if(NOT row_system STREQUAL system)
        continue()
    endif()
    list(GET row 1 name)
    list(GET row 2 licence)
    list(GET row 3 file)
    list(GET row 4 allowed)
    if(NOT IS_ABSOLUTE "${file}")
        w1_101166_ask_compiler(file "-print-file-name=${file}")
    endif()
    file(REAL_PATH "${file}" file)
    list(APPEND components --component "${name}" "${licence}" "${file}")
    list(APPEND W1_101166_THIRD_PARTY_LINKED "${name}|${file}|${allowed}")
endforeach()

set(third_party_dir "${PROJECT_BINARY_DIR}/third-party")
target_link_options(W1_101166 PRIVATE "LINKER:-Map=$<TARGET_FILE:W1_101166>.map")

set(outputs "${third_party_dir}/THIRD-PARTY-NOTICES" "${third_party_dir}/components.json")
set(dep5 "")
if(NOT WIN32)
    set(dep5 --dep5)
    list(APPEND outputs "${third_party_dir}/copyright")
endif()
# A package upgraded in between changes the versions named, and maybe the
# notices.
set(dpkg_status "")
if(EXISTS /var/lib/dpkg/status)
    set(dpkg_status /var/lib/dpkg/status)
endif()
add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${third_party_dir}"
    COMMAND "${W1_101166_PYTHON}" "${W1_101166_TEXTS}" notices ${components}
        "--output-dir=${third_party_dir}"
        "--program=$<TARGET_FILE_NAME:W1_101166>" "--project=${PROJECT_NAME}"
        "--version=${PROJECT_VERSION}" "--system=${CPACK_SYSTEM_NAME}"
        "--license=${PROJECT_SOURCE_DIR}/LICENSE" "--license-id=${W1_101166_LICENSE}"
        "--copyright=${W1_101166_COPYRIGHT_YEARS} ${W1_101166_COPYRIGHT_HOLDER}"
        "--contact=${CPACK_PACKAGE_CONTACT}" "--dpkg-query=${W1_101166_DPKG_QUERY}" ${dep5}
    DEPENDS ${W1_101166_TEXTS_FILES} "${CMAKE_CURRENT_LIST_DIR}/texts/notices.py"
        "${PROJECT_SOURCE_DIR}/LICENSE" ${dpkg_status}
    COMMENT "Taking the notices of the code linked into W1_101166"
    VERBATIM)
add_custom_target(third_party_notices ALL DEPENDS ${outputs})

# Each kind's notices where package-kinds.txt puts them, in its own
# component: a file named copyright is the .deb's, in Debian's format, and
# THIRD-PARTY-NOTICES the others' (THIRD-PARTY-NOTICES.txt on Windows,
# which opens a file by its extension). The Linux packages install into /usr.
set(components "")
foreach(kind IN LISTS W1_101166_KINDS_${system})
    set(component ${W1_101166_KIND_${kind}_component})
    set(where ${W1_101166_KIND_${kind}_notices})
    if(component IN_LIST components)
        continue()
    endif()
    list(APPEND components ${component})
    string(REPLACE PACKAGE "${CPACK_PACKAGE_NAME}" where "${where}")
    string(REGEX REPLACE "^(TOP|usr)/" "" where "${where}")
    get_filename_component(folder "${where}" DIRECTORY)
    get_filename_component(name "${where}" NAME)
    if(folder STREQUAL "")
        set(folder .)
    endif()
    string(REGEX REPLACE "[.]txt$" "" made "${name}")
    install(FILES "${third_party_dir}/${made}" DESTINATION "${folder}" RENAME "${name}"
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
if(NOT WIN32)
    # RPM-based systems mark a licence as one.
    list(APPEND CPACK_RPM_USER_FILELIST
        "%license /usr/${W1_101166_RPM_LICENCE_DIR}/THIRD-PARTY-NOTICES")
endif()

# The SBOM, once each package is final (normalize-packages.cmake runs
# first).
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/sbom.cmake")
set(CPACK_W1_101166_THIRD_PARTY_DIR "${third_party_dir}")
set(CPACK_W1_101166_PROGRAM "${PROJECT_NAME}")
set(CPACK_W1_101166_PYTHON "${W1_101166_PYTHON}")
set(CPACK_W1_101166_TEXTS "${W1_101166_TEXTS}")
set(CPACK_W1_101166_LICENSE "${W1_101166_LICENSE}")
