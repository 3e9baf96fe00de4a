# The code in the program that is not ours, and what the packages say of
# it. The program is linked statically, so it holds parts of its C library
# and of the compiler's runtime, whose licences ask that their notices go
# with every copy. Those parts are a fixed list, the table below; at
# configure, texts/notices.py copies each one's notices, whole, from the
# copyright file of the Debian package that ships it. Once cpack has made a
# package, sbom.cmake writes its SBOM. The link writes a map, from which
# tests/third-party.bats holds the program to the list.

include("${CMAKE_CURRENT_LIST_DIR}/../compiler.cmake")

# w1_101166_text_step(STEP ARG...): texts/STEP.py run at configure, and
# again when it changes; a fault of it stops configure in its one line,
# kept whole, as CMake keeps a message's line that starts with a blank.
function(w1_101166_text_step step)
    set(script "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/texts/${step}.py")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
    execute_process(COMMAND "${W1_101166_PYTHON}" "${script}" ${ARGN}
        RESULT_VARIABLE failed ERROR_VARIABLE error ERROR_STRIP_TRAILING_WHITESPACE)
    if(failed)
        message(FATAL_ERROR " ${error}")
    endif()
endfunction()

# Whether this tree makes packages at all is cmake/options.cmake's call.
if(NOT W1_101166_MAKES_PACKAGES)
    return()
endif()

# The components linked into the program, a row each, by the system: the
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
set(third_party_Linux
    "musl|MIT|${W1_101166_MUSL_LIBRARY_DIR}/libc.a|rcrt1.o crti.o crtn.o libc.a(*)"
    "libgcc|GPL-3.0-or-later WITH GCC-exception-3.1|libgcc.a|crtbeginS.o crtendS.o libgcc.a(*)")
set(third_party_Windows
    "mingw-w64|ZPL-2.1|libmingwex.a|crt2.o libkernel32.a(*) libmingw32.a(*) libmsvcrt.a(*) libmingwex.a(lib64_libmingwex_a-mingw_matherr.o)"
    "libgcc|GPL-3.0-or-later WITH GCC-exception-3.1|libgcc.a|crtbegin.o crtend.o libgcc.a(*)")

# This system's rows, for notices.py and, as W1_101166_THIRD_PARTY_LINKED,
# a line each, COMPONENT|FILE|MAY LINK, the file by its real path, for
# tests/CMakeLists.txt.
set(W1_101166_THIRD_PARTY_LINKED "")
set(components "")
foreach(row IN LISTS third_party_${CMAKE_SYSTEM_NAME})
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row name licence file allowed)
    if(NOT IS_ABSOLUTE "${file}")
        w1_101166_ask_compiler(file "-print-file-name=${file}")
    endif()
    file(REAL_PATH "${file}" file)
    list(APPEND components --component "${name}" "${licence}" "${file}")
    list(APPEND W1_101166_THIRD_PARTY_LINKED "${name}|${file}|${allowed}")
endforeach()
target_link_options(W1_101166 PRIVATE "LINKER:-Map=$<TARGET_FILE:W1_101166>.map")

# A package upgraded changes the versions named, and maybe the notices.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/LICENSE")
if(EXISTS /var/lib/dpkg/status)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS /var/lib/dpkg/status)
endif()
set(third_party_dir "${PROJECT_BINARY_DIR}/third-party")
w1_101166_text_step(notices ${components} "--output-dir=${third_party_dir}"
    "--program=${PROJECT_NAME}${CMAKE_EXECUTABLE_SUFFIX}" "--project=${PROJECT_NAME}"
    "--version=${PROJECT_VERSION}" "--system=${CPACK_SYSTEM_NAME}"
    "--license=${PROJECT_SOURCE_DIR}/LICENSE" "--license-id=${W1_101166_LICENSE}"
    "--copyright=${W1_101166_COPYRIGHT_YEARS} ${W1_101166_COPYRIGHT_HOLDER}"
    "--contact=${CPACK_PACKAGE_CONTACT}" "--description=${PROJECT_DESCRIPTION}"
    "--vendor=${CPACK_PACKAGE_VENDOR}")

# The notices where package-kinds.txt puts them, in each kind's own
# component: a file named copyright is the .deb's, in Debian's format, and
# the others' THIRD-PARTY-NOTICES (.txt on Windows, which opens a file by
# its extension). The Linux packages install into /usr.
set(placed "")
string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
foreach(kind IN LISTS W1_101166_KINDS_${system})
    set(component ${W1_101166_KIND_${kind}_component})
    if(component IN_LIST placed)
        continue()
    endif()
    list(APPEND placed ${component})
    string(REPLACE PACKAGE "${CPACK_PACKAGE_NAME}" where "${W1_101166_KIND_${kind}_notices}")
    string(REGEX REPLACE "^(TOP|usr)/" "" where "${where}")
    cmake_path(GET where PARENT_PATH folder)
    cmake_path(GET where FILENAME name)
    string(REGEX REPLACE "[.]txt$" "" made "${name}")
    if(folder STREQUAL "")
        set(folder .)
    endif()
    install(FILES "${third_party_dir}/${made}" DESTINATION "${folder}" RENAME "${name}"
        COMPONENT ${component} EXCLUDE_FROM_ALL)
    if(kind STREQUAL "RPM")
        # RPM-based systems mark a licence as one.
        list(APPEND CPACK_RPM_USER_FILELIST "%license /usr/${folder}/${name}")
    endif()
endforeach()

# The SBOMs, once each package is final (normalize-packages.cmake runs
# first): sbom.cmake fills in this one for each package.
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/sbom.cmake")
set(CPACK_W1_101166_PYTHON "${W1_101166_PYTHON}")
set(CPACK_W1_101166_SBOM "${third_party_dir}/sbom.json")
