# The code in the program that is not ours, and what the packages say of
# it. The program is linked statically, so it holds parts of its C library
# and of the compiler's runtime, whose licences ask that their notices go
# with every copy. After each link, texts/notices.py reads the linker's map for
# the files linked in and takes the notices from the copyright files of the
# Debian packages that supplied them: the .deb carries them in its
# copyright file, the .rpm, the .tar.gz and the .zip as THIRD-PARTY-NOTICES.
# Once cpack has made a package, sbom.cmake has texts/sbom.py write a
# CycloneDX SBOM beside it.
#
# Whether this tree makes packages at all is cmake/options.cmake's
# decision (W1_101166_MAKES_PACKAGES); W1_101166_PYTHON, found there, runs
# the text steps, texts/run.py and a module for each step beside it.

include_guard(GLOBAL)
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake")

# The text steps' program, and what each step run at build time is made
# of besides its own module.
set(W1_101166_TEXTS "${CMAKE_CURRENT_LIST_DIR}/texts/run.py")
set(W1_101166_TEXTS_FILES "${W1_101166_TEXTS}" "${CMAKE_CURRENT_LIST_DIR}/texts/common.py")

if(NOT W1_101166_MAKES_PACKAGES)
    return()
endif()

# In a tree of several configurations, each has its own program and so its
# own notices.
set(third_party_dir "${PROJECT_BINARY_DIR}/third-party")
if(CMAKE_CONFIGURATION_TYPES)
    string(APPEND third_party_dir "/$<CONFIG>")
endif()
set(map "$<TARGET_FILE:W1_101166>.map")
# ld puts the output file's name in place of a % in the map's name, and a
# folder's name may hold one: so ld is given the map's path relative to
# the folder the link runs in, the top of the build tree with Ninja and the
# target's own folder with Makefiles, and nothing of the folders above it.
# The folder reaches the expression through a property, whose value is
# not read as one: a folder's name may hold a comma or "$<".
if(CMAKE_GENERATOR MATCHES "Ninja")
    set_property(TARGET W1_101166 PROPERTY W1_101166_LINK_DIR "${CMAKE_BINARY_DIR}")
else()
    get_target_property(link_dir W1_101166 BINARY_DIR)
    set_property(TARGET W1_101166 PROPERTY W1_101166_LINK_DIR "${link_dir}")
endif()
target_link_options(W1_101166 PRIVATE
    "LINKER:-Map=$<PATH:RELATIVE_PATH,${map},$<TARGET_PROPERTY:W1_101166,W1_101166_LINK_DIR>>")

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
    COMMAND "${W1_101166_PYTHON}" "${W1_101166_TEXTS}" notices
        "--map=${map}" "--output-dir=${third_party_dir}" "--binary-dir=${PROJECT_BINARY_DIR}"
        "--program=$<TARGET_FILE_NAME:W1_101166>" "--project=${PROJECT_NAME}"
        "--version=${PROJECT_VERSION}" "--system=${CPACK_SYSTEM_NAME}"
        "--license=${PROJECT_SOURCE_DIR}/LICENSE" "--license-id=${W1_101166_LICENSE}"
        "--copyright=${W1_101166_COPYRIGHT_YEARS} ${W1_101166_COPYRIGHT_HOLDER}"
        "--contact=${CPACK_PACKAGE_CONTACT}" "--dpkg-query=${W1_101166_DPKG_QUERY}" ${dep5}
    DEPENDS W1_101166 ${W1_101166_TEXTS_FILES} "${CMAKE_CURRENT_LIST_DIR}/texts/notices.py"
        "${PROJECT_SOURCE_DIR}/LICENSE" ${dpkg_status}
    COMMENT "Taking the notices of the code linked into W1_101166"
    VERBATIM)
add_custom_target(third_party_notices ALL DEPENDS ${outputs})

# Each kind's notices where package-kinds.txt puts them, in its own
# component: a file named copyright is the .deb's, in Debian's format, and
# THIRD-PARTY-NOTICES the others' (THIRD-PARTY-NOTICES.txt on Windows,
# which opens a file by its extension). The Linux packages install into /usr.
if(WIN32)
    w1_101166_package_kinds(kinds windows)
else()
    w1_101166_package_kinds(kinds linux)
endif()
set(components "")
foreach(kind IN LISTS kinds)
    w1_101166_package_kind(${kind} component component)
    w1_101166_package_kind(${kind} notices where)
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
# The notices' folder, $<CONFIG> and all, which sbom.cmake reads as the
# configuration cpack packs.
set(CPACK_W1_101166_THIRD_PARTY_DIR "${third_party_dir}")
set(CPACK_W1_101166_PROGRAM "${PROJECT_NAME}")
set(CPACK_W1_101166_PYTHON "${W1_101166_PYTHON}")
set(CPACK_W1_101166_TEXTS "${W1_101166_TEXTS}")
set(CPACK_W1_101166_LICENSE "${W1_101166_LICENSE}")
