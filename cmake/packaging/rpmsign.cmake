# After normalize-packages.cmake, and before cpack writes the checksums and
# sbom.cmake the SBOMs: where W1_101166_SIGNING_KEY names a key, rpmsign
# signs each .rpm with it, so that the package, its .sha256 and its SBOM
# are all of what ships, each made once. tools/release finds the key's
# fingerprint from whatever name the releaser gives, tries it before it
# builds, and hands it to the workflows it runs.
#
# rpm reads every value it is given as macros, and runs what they say: the
# key is taken only as a fingerprint, the paths are escaped, and the .rpm
# is where rpmbuild made it, in a folder that rpm-folder.cmake let it use.
# rpm finds GnuPG's home where gpg does, whatever the caller's rpm macros
# say.
#
# Also run as a script (cmake -DCPACK_PACKAGE_FILES=PACKAGE -P), which is
# how tools/release tries the key on a package of no content.

set(key "$ENV{W1_101166_SIGNING_KEY}")
set(packages "${CPACK_PACKAGE_FILES}")
list(FILTER packages INCLUDE REGEX "\\.rpm$")
if(key STREQUAL "" OR NOT packages)
    return()
endif()
# cpack goes on past a script that fails: a package that was to be signed,
# and is not, is taken away. The leading blank keeps CMake from wrapping
# the one line.
function(refuse why)
    file(REMOVE ${packages})
    message(FATAL_ERROR " ${why}; ${packages} was removed")
endfunction()

string(REGEX REPLACE "!$" "" fingerprint "${key}")
string(LENGTH "${fingerprint}" length)
if(NOT fingerprint MATCHES "^[0-9A-Fa-f]+$" OR NOT (length EQUAL 40 OR length EQUAL 64))
    refuse("W1_101166_SIGNING_KEY is '${key}', and cpack signs an .rpm only with a key named by its fingerprint, which tools/release finds from any name")
endif()
find_program(RPMSIGN rpmsign)
find_program(GPG gpg)
if(NOT RPMSIGN OR NOT GPG)
    refuse("rpmsign and gpg, which sign the .rpm, were not both found (Debian's rpm and gpg have them)")
endif()
# GnuPG's home as gpg finds it: GNUPGHOME, or the user's own home's
# .gnupg, from the password database where HOME is not set. gpgconf
# escapes a per cent sign and a colon in what it prints.
get_filename_component(gpg_folder "${GPG}" DIRECTORY)
find_program(GPGCONF gpgconf HINTS "${gpg_folder}")
execute_process(COMMAND "${GPGCONF}" --list-dirs homedir
    OUTPUT_VARIABLE home OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT GPGCONF OR home STREQUAL "")
    refuse("gpgconf, which says where GnuPG's home is, was not found or did not say (Debian's gpgconf has it)")
endif()
string(REPLACE "%3a" ":" home "${home}")
string(REPLACE "%25" "%" home "${home}")
string(REPLACE "%" "%%" home "${home}")
string(REPLACE "%" "%%" gpg "${GPG}")
foreach(package IN LISTS packages)
    execute_process(
        COMMAND "${RPMSIGN}" --addsign --define "_gpg_name ${fingerprint}!" --define "__gpg ${gpg}"
            --define "_gpg_path ${home}" -- "${package}"
        OUTPUT_QUIET
        ERROR_VARIABLE error
        RESULT_VARIABLE failed)
    if(failed)
        # Its last line says why: gpg's, or rpmsign's own.
        string(STRIP "${error}" error)
        string(REGEX REPLACE ".*\n" "" error "${error}")
        refuse("rpmsign cannot sign with the key ${fingerprint} (${error}): try 'rpmsign --addsign --define \"_gpg_name ${fingerprint}!\" PACKAGE'")
    endif()
endforeach()
