# The packages, a kind a row of package-kinds.txt, each with a SHA-256
# file and an SBOM beside it, the same byte for byte whoever builds them,
# wherever and whenever.

include("${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake")

# Each system's name for the architecture, which the suites take in every
# tree: a cross-built tree's toolchain file names both; a native one is
# x86-64, or else as cpack finds it.
if(W1_101166_DEBIAN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${W1_101166_DEBIAN_ARCH}")
    set(CPACK_RPM_PACKAGE_ARCHITECTURE "${W1_101166_RPM_ARCH}")
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE x86_64)
endif()

# Whether this tree makes packages at all is cmake/options.cmake's call.
set(W1_101166_PACKAGE_GENERATORS "")
if(NOT W1_101166_MAKES_PACKAGES)
    # Nor does cpack, from what an earlier configure of this tree left.
    file(REMOVE "${PROJECT_BINARY_DIR}/CPackConfig.cmake")
    return()
endif()

set(CPACK_PACKAGE_NAME "${W1_101166_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${W1_101166_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${W1_101166_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION [=[
W1_101166 writes a fixed profile of one person to standard output and
exits: the given name spelled downwards, one letter a line, the family
name, the nickname and the number No.23, left without a line terminator.
It reads no input and takes no options.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/normalize-packages.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/normalize-packages.cmake"
    "${CMAKE_CURRENT_LIST_DIR}/authenticode.cmake" "${CMAKE_CURRENT_LIST_DIR}/rpmsign.cmake")
set(CPACK_W1_101166_PROJECT "${PROJECT_NAME}")
set(CPACK_W1_101166_SOURCE_DATE_EPOCH "${W1_101166_SOURCE_DATE_EPOCH}")

# Debian: a native package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)

# RPM: the standard folders belong to the filesystem package, and the
# licences' folder, where RPM-based systems keep them, to ours.
set(W1_101166_RPM_LICENCE_DIR "${CMAKE_INSTALL_DATAROOTDIR}/licenses/${CPACK_PACKAGE_NAME}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE "${W1_101166_LICENSE}")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_SUMMARY "${W1_101166_SUMMARY}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_AUTOREQPROV OFF)
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/licenses /usr/share/man /usr/share/man/man1)
set(CPACK_RPM_USER_FILELIST "%license /usr/${W1_101166_RPM_LICENCE_DIR}/LICENSE")
set(CPACK_RPM_CHANGELOG_FILE "${PROJECT_BINARY_DIR}/rpm-changelog")
# rpmbuild would stamp the build host and time into the header. Its own
# strip after the install is left out: cpack has stripped the program
# already, and rpm's scripts that strip it again miss the .comment section
# in a folder whose name is not ASCII, so the .rpm would depend on where it
# was made. The program in the .rpm is the one in every other package.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none
%define __os_install_post %{nil}")

# Files of the packages alone, each in a component that a plain install
# leaves out, which package-kinds.txt names for each kind.
set(changelogs "")
if(WIN32)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_GENERATOR ${W1_101166_KINDS_windows})
    # The licence at the top of the .zip and the .msi's folder, where
    # Windows opens a file by its extension.
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT archive EXCLUDE_FROM_ALL)
    # The version the .exe carries, which the .msi's File table gives it.
    set(CPACK_W1_101166_PROGRAM_VERSION "${W1_101166_VERSION4}")
else()
    set(CPACK_SYSTEM_NAME "linux-${CMAKE_SYSTEM_PROCESSOR}")
    set(CPACK_GENERATOR ${W1_101166_KINDS_linux})
    # cpack's RPM generator refuses to pack in a folder whose path has a
    # blank, after the other kinds are made: so the tree's own packing
    # leaves the .rpm out where it packs by default.
    if(PROJECT_BINARY_DIR MATCHES " ")
        message(STATUS "Packages: no .rpm, since rpmbuild cannot work in a folder whose path has a blank: ${PROJECT_BINARY_DIR}")
        list(REMOVE_ITEM CPACK_GENERATOR RPM)
    endif()
    install(FILES LICENSE DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
    install(FILES LICENSE DESTINATION "${W1_101166_RPM_LICENCE_DIR}" COMPONENT rpm EXCLUDE_FROM_ALL)
    # The changelogs: the Debian changelog of a native package, which
    # dpkg-parsechangelog must read back whole, and RPM's %changelog, whose
    # entries normalize-packages.cmake counts in the .rpm.
    set(changelogs "--debian=${PROJECT_BINARY_DIR}/debian/changelog" "--package=${CPACK_PACKAGE_NAME}"
        "--rpm=${CPACK_RPM_CHANGELOG_FILE}" "--rpm-release=${CPACK_RPM_PACKAGE_RELEASE}")
    w1_101166_gzip("${PROJECT_BINARY_DIR}/debian/changelog" "${PROJECT_BINARY_DIR}/debian/changelog.gz")
    add_custom_target(debian_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/debian/changelog.gz")
    # The reason lintian is told to let a static program pass. The .deb's
    # copyright file, with the notices of the code linked in, is
    # third-party.cmake's.
    file(CONFIGURE OUTPUT debian/lintian-overrides @ONLY CONTENT [=[
# The program is a static PIE: an ELF file of type DYN with no dynamic
# section entries of its own, which lintian takes for a shared library
# that names none of the libraries it needs. It needs none.
@CPACK_PACKAGE_NAME@: shared-library-lacks-prerequisites [usr/bin/W1_101166]
# The copyright file carries, whole and as they are, the copyright files of
# the Debian packages whose code is linked in: an old address of the Free
# Software Foundation in one of them is that package's to bring up to date.
@CPACK_PACKAGE_NAME@: old-fsf-address-in-copyright-file
]=])
    install(FILES "${PROJECT_BINARY_DIR}/debian/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}" COMPONENT deb EXCLUDE_FROM_ALL)
    install(FILES "${PROJECT_BINARY_DIR}/debian/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides"
        RENAME "${CPACK_PACKAGE_NAME}" COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# The notices of the code linked in, and the SBOMs.
include("${CMAKE_CURRENT_LIST_DIR}/third-party.cmake")

# The changelogs, made from NEWS.md at configure (above), so that a
# NEWS.md they cannot be made from stops it. Its entries are described at
# its top, and in texts/news.py.
set(news "${PROJECT_SOURCE_DIR}/NEWS.md")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${news}")
w1_101166_text_step(news "${news}" "--version=${PROJECT_VERSION}" "--contact=${CPACK_PACKAGE_CONTACT}"
    ${changelogs})

# include(CPack) leaves CPACK_GENERATOR set to the source generators.
set(W1_101166_PACKAGE_GENERATORS ${CPACK_GENERATOR})
include(CPack)

# cpack's own source package would pack whatever lies in the source folder,
# build trees and all; without its configuration, no package_source target
# is made.
file(REMOVE "${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake")
