# The code in the program that is not ours: linked statically, it holds
# parts of its C library and of the compiler's runtime, whose licences ask
# that their notices go with every copy. texts/notices.py copies them from
# Debian's packages, and writes the SBOM that sbom.cmake completes.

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

# The components linked into the program, by the system, a row each:
# NAME|LICENCE|FILE|ALLOWED. LICENCE is an SPDX expression; FILE one the
# link takes from it, as the compiler finds it, by which dpkg finds the
# Debian package that ships it; ALLOWED all that the link may take from
# FILE's folder, an archive's members as ARCHIVE(MEMBER), MEMBER a glob.
# The link writes a map, which tests/third-party.bats holds to these rows.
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

# This system's rows, each FILE by its real path, for notices.py and the
# suite.
set(W1_101166_THIRD_PARTY_LINKED "")
foreach(row IN LISTS third_party_${CMAKE_SYSTEM_NAME})
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row name licence file allowed)
    w1_101166_ask_compiler(file "-print-file-name=${file}")
    file(REAL_PATH "${file}" file)
    list(APPEND W1_101166_THIRD_PARTY_LINKED "${name}|${licence}|${file}|${allowed}")
endforeach()
target_link_options(W1_101166 PRIVATE "LINKER:-Map=$<TARGET_FILE:W1_101166>.map")

# A package upgraded changes the versions named, and maybe the notices.
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/LICENSE" /var/lib/dpkg/status)
set(third_party_dir "${PROJECT_BINARY_DIR}/third-party")
w1_101166_text_step(notices ${W1_101166_THIRD_PARTY_LINKED} "--output-dir=${third_party_dir}"
    "--program=${PROJECT_NAME}${CMAKE_EXECUTABLE_SUFFIX}" "--project=${PROJECT_NAME}"
    "--version=${PROJECT_VERSION}" "--system=${CPACK_SYSTEM_NAME}"
    "--license=${PROJECT_SOURCE_DIR}/LICENSE" "--license-id=${W1_101166_LICENSE}"
    "--copyright=${W1_101166_COPYRIGHT_YEARS} ${W1_101166_COPYRIGHT_HOLDER}"
    "--contact=${CPACK_PACKAGE_CONTACT}" "--description=${PROJECT_DESCRIPTION}"
    "--vendor=${CPACK_PACKAGE_VENDOR}")

# The notices where package-kinds.txt puts them, in each kind's component
# (the .zip's and the .msi's are one): copyright, the .deb's, in Debian's
# format, and THIRD-PARTY-NOTICES in the others (.txt on Windows, which
# opens a file by its extension). The Linux packages install into /usr.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
foreach(kind IN LISTS W1_101166_KINDS_${system})
    string(REPLACE PACKAGE "${CPACK_PACKAGE_NAME}" where "${W1_101166_KIND_${kind}_notices}")
    if(kind STREQUAL "RPM")
        # RPM-based systems mark a licence as one.
        list(APPEND CPACK_RPM_USER_FILELIST "%license /${where}")
    endif()
    string(REGEX REPLACE "^(TOP|usr)/" "" where "${where}")
    cmake_path(GET where PARENT_PATH folder)
    cmake_path(GET where FILENAME name)
    string(REGEX REPLACE "[.]txt$" "" made "${name}")
    # At the top: ".", as CMake 3.31 would normalise "./" with a warning.
    if(folder STREQUAL "")
        set(folder .)
    endif()
    install(FILES "${third_party_dir}/${made}" DESTINATION "${folder}" RENAME "${name}"
        COMPONENT ${W1_101166_KIND_${kind}_component} EXCLUDE_FROM_ALL)
endforeach()

# Each package's SBOM, once the package is final (normalize-packages.cmake
# runs first).
list(APPEND CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/sbom.cmake")
set(CPACK_W1_101166_SBOM "${third_party_dir}/sbom.json")
set(CPACK_W1_101166_PYTHON "${W1_101166_PYTHON}")
