# Run after every link of the program (third-party.cmake sets it up):
# reads the linker's map, finds the Debian package that supplied each file
# linked in, and writes into OUTPUT_DIR the notices of each:
#
#   THIRD-PARTY-NOTICES  for the .rpm, the .tar.gz and the .zip
#   copyright            the .deb's machine-readable copyright file: ours,
#                        and a paragraph for each component (when DEP5 is on)
#   components.cmake     what sbom.cmake names of each component
#
# The map, not the link line, says what is linked: an archive counts only
# when the linker took a member of it, so an import library the program
# makes no call into, or a libstdc++ it uses nothing of, is not named.
#
# -D variables: MAP, OUTPUT_DIR, BINARY_DIR, PROGRAM (file name), PROJECT,
# VERSION, SYSTEM (as the package names have it), LICENSE (our licence
# file), LICENSE_ID (its SPDX id), COPYRIGHT (ours), CONTACT, DEP5 (ON for
# a .deb), DPKG_QUERY.

cmake_minimum_required(VERSION 3.25)

# What is known of each component: the Debian packages that supply it, its
# licence as an SPDX expression, and where its notices are in the
# package's copyright file. Notices are that whole file when it is in
# Debian's machine-readable format, so the terms of all that is in the
# component travel with it; a free-form one has EXCERPTS, pairs of the
# first and last lines of each passage that holds the component's terms.
#
# The licences are those of the parts a C program links. musl is MIT as a
# whole (its start files are public domain). Of MinGW-w64's runtime, the
# start-up code is public domain, the rest ZPL-2.1, but for printf's
# floating-point conversions (gdtoa, mingw_pformat.c), which Debian's
# copyright file calls Lucent and SPDX has no identifier for. libgcc, with
# GCC's crtbegin and crtend, is GPL-3.0-or-later with the runtime library
# exception, which asks nothing of the program it is linked into.
set(known "")
macro(component name)
    cmake_parse_arguments(known "" "PACKAGES;LICENSE;DEBIAN_LICENSE" "EXCERPTS" ${ARGN})
    list(APPEND known ${name})
    set(${name}_packages "${known_PACKAGES}")
    set(${name}_license "${known_LICENSE}")
    set(${name}_debian_license "${known_DEBIAN_LICENSE}")
    set(${name}_excerpts "${known_EXCERPTS}")
endmacro()
component(musl PACKAGES "^musl-dev$" LICENSE "MIT")
component(mingw-w64 PACKAGES "^mingw-w64-(x86-64|i686)-dev$" LICENSE "ZPL-2.1 AND LicenseRef-Lucent")
component(libgcc
    PACKAGES "^libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?$|^gcc-mingw-w64-(x86-64|i686)-(win32|posix)$"
    LICENSE "GPL-3.0-or-later WITH GCC-exception-3.1"
    DEBIAN_LICENSE "GPL-3+ with GCC-exception-3.1 exception"
    EXCERPTS
        "GCC is Copyright (C)" " - libvtv"
        "GCC RUNTIME LIBRARY EXCEPTION" "requirements of the license of GCC.")

foreach(variable MAP OUTPUT_DIR BINARY_DIR PROGRAM PROJECT VERSION SYSTEM LICENSE LICENSE_ID COPYRIGHT CONTACT DPKG_QUERY)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "third-party-notices.cmake needs -D${variable}")
    endif()
endforeach()

# Text read from files is held with its semicolons and brackets swapped
# out, so that CMake's lists do not split it.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
macro(protect var)
    string(REPLACE ";" "${semicolon}" ${var} "${${var}}")
    string(REPLACE "[" "${open}" ${var} "${${var}}")
    string(REPLACE "]" "${close}" ${var} "${${var}}")
endmacro()
macro(unprotect var)
    string(REPLACE "${semicolon}" ";" ${var} "${${var}}")
    string(REPLACE "${open}" "[" ${var} "${${var}}")
    string(REPLACE "${close}" "]" ${var} "${${var}}")
endmacro()

# The files linked: those the linker loaded whole, and the archives it took
# members from, as GNU ld's map names them.
file(READ "${MAP}" map)
protect(map)
string(REGEX MATCHALL "\nLOAD [^\n]+" loaded "${map}")
if(NOT loaded)
    message(FATAL_ERROR "${MAP} names no file loaded: it is not a map by GNU ld, the one linker whose map this reads")
endif()
set(members "")
string(FIND "${map}" "Archive member included to satisfy reference by file (symbol)\n\n" start)
if(start GREATER -1)
    string(SUBSTRING "${map}" ${start} -1 section)
    string(FIND "${section}" "\n\n" header_end)
    math(EXPR header_end "${header_end} + 2")
    string(SUBSTRING "${section}" ${header_end} -1 section)
    string(FIND "${section}" "\n\n" end)
    string(SUBSTRING "${section}" 0 ${end} section)
    string(REGEX MATCHALL "(^|\n)[^ \n][^(\n]*\\([^)\n]*\\)" members "${section}")
    # A member named twice (for two symbols) is linked once.
    list(TRANSFORM members REPLACE "^\n" "")
    list(REMOVE_DUPLICATES members)
endif()

set(linked "")
set(member_counts "")
foreach(line IN LISTS loaded)
    string(REGEX REPLACE "^\nLOAD " "" path "${line}")
    if(NOT IS_ABSOLUTE "${path}")
        # The linker's own entries ("linker stubs", "dll stuff"), and our
        # objects, which the build names relative to its folder.
        continue()
    endif()
    cmake_path(NORMAL_PATH path)
    cmake_path(IS_PREFIX BINARY_DIR "${path}" ours)
    if(ours OR path IN_LIST linked)
        continue()
    endif()
    set(count 0)
    if(path MATCHES "\\.a$")
        foreach(member IN LISTS members)
            string(REGEX REPLACE "\\(.*$" "" archive "${member}")
            cmake_path(NORMAL_PATH archive)
            if(archive STREQUAL path)
                math(EXPR count "${count} + 1")
            endif()
        endforeach()
        if(count EQUAL 0)
            continue()
        endif()
    endif()
    list(APPEND linked "${path}")
    list(APPEND member_counts ${count})
endforeach()

# The package of each file, and the component of each package.
set(packages "")
foreach(path IN LISTS linked)
    unprotect(path)
    execute_process(
        COMMAND "${DPKG_QUERY}" --search "${path}"
        OUTPUT_VARIABLE owners
        RESULT_VARIABLE failed
        ERROR_QUIET)
    if(NOT failed)
        string(REGEX MATCH "(^|\n)([^ ,:\n]+(:[a-z0-9]+)?): [^\n]+" owner "${owners}")
        set(package "${CMAKE_MATCH_2}")
    endif()
    if(failed OR package STREQUAL "")
        message(FATAL_ERROR "${path} is linked into ${PROGRAM}, but no Debian package owns it, so there is no copyright file to take its notices from")
    endif()
    protect(path)
    if(NOT package IN_LIST packages)
        list(APPEND packages "${package}")
    endif()
    list(APPEND files_${package} "${path}")
endforeach()

set(components "")
foreach(package IN LISTS packages)
    execute_process(
        COMMAND "${DPKG_QUERY}" --show "--showformat=\${Package}\n\${Architecture}\n\${Version}\n\${source:Package}\n\${source:Version}" "${package}"
        OUTPUT_VARIABLE fields
        COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" fields "${fields}")
    list(GET fields 0 name)
    set(component "")
    foreach(candidate IN LISTS known)
        if(name MATCHES "${${candidate}_packages}")
            set(component ${candidate})
        endif()
    endforeach()
    if(component STREQUAL "")
        message(FATAL_ERROR "${package} supplies ${files_${package}}, which is linked into ${PROGRAM}, but nothing is known of its terms: describe it in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
    # One component may come from several packages; each is named apart.
    set(id "${component}")
    if(id IN_LIST components)
        set(id "${component}-${name}")
    endif()
    list(APPEND components "${id}")
    set(${id}_component "${component}")
    list(GET fields 0 ${id}_package)
    list(GET fields 1 ${id}_arch)
    list(GET fields 2 ${id}_version)
    list(GET fields 3 ${id}_source)
    list(GET fields 4 ${id}_source_version)
    set(${id}_copyright "/usr/share/doc/${${id}_package}/copyright")
    if(NOT EXISTS "${${id}_copyright}")
        message(FATAL_ERROR "${package} has no copyright file ${${id}_copyright} to take the notices of ${component} from")
    endif()
    set(names "")
    foreach(path IN LISTS files_${package})
        cmake_path(GET path FILENAME file_name)
        list(FIND linked "${path}" index)
        list(GET member_counts ${index} members)
        if(members GREATER 0)
            string(APPEND file_name " (${members} members)")
        endif()
        list(APPEND names "${file_name}")
    endforeach()
    list(JOIN names ", " ${id}_linked)
    unprotect(${id}_linked)
endforeach()

# A DEP-5 paragraph of TEXT: the one whose first line is FIRST.
function(dep5_paragraph out text first)
    string(FIND "\n\n${text}\n\n" "\n\n${first}\n" start)
    if(start EQUAL -1)
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    string(SUBSTRING "${text}\n\n" ${start} -1 paragraph)
    string(FIND "${paragraph}" "\n\n" end)
    string(SUBSTRING "${paragraph}" 0 ${end} paragraph)
    set(${out} "${paragraph}\n" PARENT_SCOPE)
endfunction()

# A field of a DEP-5 paragraph: its first line, and the lines that go on
# with it as they stand (each starting with a blank).
function(dep5_field out_first out_rest paragraph name)
    if(NOT "\n${paragraph}" MATCHES "\n${name}:[ \t]*([^\n]*)((\n[ \t][^\n]*)*)")
        message(FATAL_ERROR "No ${name} field in:\n${paragraph}")
    endif()
    set(${out_first} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${out_rest} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# Protected text as the lines of a DEP-5 field's value: each line after a
# blank, and an empty one as a dot.
function(dep5_lines out text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(text "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*$")
            set(line ".")
        endif()
        string(APPEND text "\n ${line}")
    endforeach()
    string(SUBSTRING "${text}" 1 -1 text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Each component's notices, its copyright holders and its licence, for the
# DEP-5 paragraph.
foreach(id IN LISTS components)
    set(component "${${id}_component}")
    file(READ "${${id}_copyright}" copyright)
    protect(copyright)
    if(${component}_excerpts)
        set(notices "")
        set(markers ${${component}_excerpts})
        list(LENGTH markers left)
        while(left GREATER 0)
            list(POP_FRONT markers first last)
            list(LENGTH markers left)
            protect(first)
            protect(last)
            string(FIND "\n${copyright}" "\n${first}" start)
            if(start GREATER -1)
                string(SUBSTRING "${copyright}" ${start} -1 excerpt)
                string(FIND "${excerpt}" "${last}\n" end)
            endif()
            if(start EQUAL -1 OR end EQUAL -1)
                message(FATAL_ERROR "${${id}_copyright} has no passage from \"${first}\" to \"${last}\", where the terms of ${component} were")
            endif()
            string(LENGTH "${last}" length)
            math(EXPR end "${end} + ${length} + 1")
            string(SUBSTRING "${excerpt}" 0 ${end} excerpt)
            if(NOT notices STREQUAL "")
                string(APPEND notices "\n")
            endif()
            string(APPEND notices "${excerpt}")
        endwhile()
        set(${id}_notices "${notices}")
        set(${id}_notices_are "the passages of ${${id}_copyright} that give the terms of ${component}")
        string(REGEX MATCH "Copyright \\(C\\) ([^\n]+(\n[^\n]+)*)" holders "${notices}")
        string(REPLACE "\n" "\n " ${id}_holders " ${CMAKE_MATCH_1}")
        set(${id}_license_name "${${component}_debian_license}")
        dep5_lines(${id}_license_text "${notices}")
        set(${id}_license_text "\n${${id}_license_text}")
    else()
        set(${id}_notices "${copyright}")
        set(${id}_notices_are "${${id}_copyright}, in full")
        if(NOT copyright MATCHES "^Format: [^\n]*copyright-format")
            message(FATAL_ERROR "${${id}_copyright} is not in Debian's machine-readable format, so the notices of ${component} need EXCERPTS in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
        dep5_paragraph(main "${copyright}" "Files: *")
        if(main STREQUAL "")
            message(FATAL_ERROR "${${id}_copyright} has no paragraph for Files: *")
        endif()
        dep5_field(first ${id}_holders "${main}" Copyright)
        set(${id}_holders " ${first}${${id}_holders}")
        dep5_field(${id}_license_name ${id}_license_text "${main}" License)
        if(${id}_license_text STREQUAL "")
            dep5_paragraph(license "${copyright}" "License: ${${id}_license_name}")
            if(license STREQUAL "")
                message(FATAL_ERROR "${${id}_copyright} has no text for License: ${${id}_license_name}")
            endif()
            dep5_field(name ${id}_license_text "${license}" License)
        endif()
    endif()
endforeach()

# THIRD-PARTY-NOTICES.
list(LENGTH components count)
set(rule "------------------------------------------------------------------------")
set(text "Third-party notices of ${PROJECT} ${VERSION} (${SYSTEM})

${PROGRAM} is linked statically. Besides the code of the ${PROJECT}
developers, under the licence in LICENSE, it holds code of the ${count}
components below, each under its own terms, linked in from the Debian
package named. The notices of each follow, taken from that package's
copyright file.
")
foreach(id IN LISTS components)
    string(APPEND text "
${rule}
Component: ${${id}_component} ${${id}_version}
Licence:   ${${${id}_component}_license}
Package:   ${${id}_package} ${${id}_version} (${${id}_arch}), of Debian's source package ${${id}_source} ${${id}_source_version}
Linked:    ${${id}_linked}
Notices:   ${${id}_notices_are}
${rule}

${${id}_notices}")
endforeach()
unprotect(text)
file(WRITE "${OUTPUT_DIR}/THIRD-PARTY-NOTICES" "${text}")

# The .deb's copyright file: ours, then a paragraph for each component
# under a name of its own (musl/*), then our licence's text. Each
# component's text is its own, even where the name is the same as ours.
if(DEP5)
    file(READ "${LICENSE}" license)
    protect(license)
    string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" license "${license}")
    dep5_lines(license "${license}")
    set(program_path "usr/bin/${PROGRAM}")
    set(names "")
    foreach(id IN LISTS components)
        list(APPEND names "${${id}_component}")
    endforeach()
    list(JOIN names ", " names)
    set(text "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT}
Upstream-Contact: ${CONTACT}
Comment: ${program_path} is linked statically: besides our code it holds
 code of these components, each with a paragraph of its own below: ${names}.

Files: *
Copyright: ${COPYRIGHT}
License: ${LICENSE_ID}
")
    foreach(id IN LISTS components)
        dep5_lines(full "${${id}_notices}")
        string(APPEND text "
Files: ${id}/*
Copyright:${${id}_holders}
License: ${${id}_license_name}${${id}_license_text}
Comment: ${${id}_component} ${${id}_version} (Debian's package ${${id}_package}, ${${id}_arch}):
 ${program_path} links ${${id}_linked}. Its notices are
 ${${id}_notices_are}:
 .
${full}
")
    endforeach()
    string(APPEND text "
License: ${LICENSE_ID}
${license}
")
    unprotect(text)
    file(WRITE "${OUTPUT_DIR}/copyright" "${text}")
endif()

# What the SBOM names of each component.
set(text "# Made by ${CMAKE_CURRENT_LIST_FILE} from ${MAP}.\n")
string(APPEND text "set(W1_101166_COMPONENTS [==[${components}]==])\n")
foreach(id IN LISTS components)
    foreach(field component package arch version source source_version linked)
        string(APPEND text "set(W1_101166_COMPONENT_${id}_${field} [==[${${id}_${field}}]==])\n")
    endforeach()
    string(APPEND text "set(W1_101166_COMPONENT_${id}_license [==[${${${id}_component}_license}]==])\n")
endforeach()
file(WRITE "${OUTPUT_DIR}/components.cmake" "${text}")

