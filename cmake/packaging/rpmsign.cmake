# After normalize-packages.cmake, and before cpack writes the checksums and
# sbom.cmake the SBOMs: where W1_101166_SIGNING_KEY names a key, rpmsign
# signs each .rpm with it, so that the package, its .sha256 and its SBOM
# are all of what ships, each made once. tools/release tries the key with
# gpg before it builds, and holds each .rpm to it before it gathers.
#
# rpm reads every value it is given as macros, and runs what they say: the
# key is taken only by its fingerprint, and GnuPG's home is not given to
# rpm at all, but left to gpg, which finds it as it always does, whatever
# the caller's rpm macros say. The .rpm is where rpmbuild made it, in a
# folder whose path rpm can be given.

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

string(LENGTH "${key}" length)
if(NOT key MATCHES "^[0-9A-Fa-f]+$" OR NOT (length EQUAL 40 OR length EQUAL 64))
    refuse("W1_101166_SIGNING_KEY is '${key}', and cpack signs an .rpm only with a key named by its fingerprint")
endif()
find_program(RPMSIGN rpmsign)
find_program(GPG gpg)
if(NOT RPMSIGN OR NOT GPG)
    refuse("rpmsign and gpg, which sign the .rpm, were not both found (Debian's rpm and gpg have them)")
endif()
# rpm's own gpg is gpg2, which Debian has not; the one found, as a macro.
string(REPLACE "%" "%%" gpg "${GPG}")
foreach(package IN LISTS packages)
    # The fingerprint and "!": that key, a subkey among the key's others.
    execute_process(
        COMMAND "${RPMSIGN}" --addsign --define "_gpg_name ${key}!" --define "__gpg ${gpg}"
            --define "_gpg_path %{nil}" -- "${package}"
        OUTPUT_QUIET
        ERROR_VARIABLE error
        RESULT_VARIABLE failed)
    if(failed)
        # Its last line says why: gpg's, or rpmsign's own.
        string(STRIP "${error}" error)
        string(REGEX REPLACE ".*\n" "" error "${error}")
        refuse("rpmsign cannot sign with the key ${key} (${error})")
    endif()
endforeach()
