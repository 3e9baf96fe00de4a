# After normalize-packages.cmake, and before cpack writes the checksums and
# the SBOMs: where W1_101166_SIGNING_KEY names a key, rpmsign signs each
# .rpm with it. rpm reads every value it is given as macros, and runs what
# they say: it is given the key's fingerprint and gpg's path alone, and
# gpg finds GnuPG's home itself. cpack goes on past a script that fails,
# so a package that is not signed is taken away; the leading blank keeps
# CMake from wrapping the one line.
set(key "$ENV{W1_101166_SIGNING_KEY}")
set(packages "${CPACK_PACKAGE_FILES}")
list(FILTER packages INCLUDE REGEX "\\.rpm$")
if(key STREQUAL "" OR NOT packages)
    return()
endif()
function(refuse why)
    file(REMOVE ${packages})
    message(FATAL_ERROR " ${why}; ${packages} was removed")
endfunction()

string(LENGTH "${key}" length)
if(NOT key MATCHES "^[0-9A-Fa-f]+$" OR NOT length MATCHES "^(40|64)$")
    refuse("W1_101166_SIGNING_KEY is '${key}', and cpack signs an .rpm only with a key named by its fingerprint")
endif()
find_program(RPMSIGN rpmsign)
find_program(GPG gpg)
if(NOT RPMSIGN OR NOT GPG)
    refuse("rpmsign and gpg, which sign the .rpm, were not both found (Debian's rpm and gpg have them)")
endif()
# rpm's own gpg is gpg2, which Debian has not: the one found, as a macro.
string(REPLACE "%" "%%" gpg "${GPG}")
foreach(package IN LISTS packages)
    # The fingerprint and "!": that key, a subkey among the key's others.
    execute_process(COMMAND "${RPMSIGN}" --addsign --define "_gpg_name ${key}!" --define "__gpg ${gpg}"
        --define "_gpg_path %{nil}" -- "${package}" OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE failed)
    if(failed)
        # Its last line says why: gpg's, or rpmsign's own.
        string(STRIP "${error}" error)
        string(REGEX REPLACE ".*\n" "" error "${error}")
        refuse("rpmsign cannot sign with the key ${key} (${error})")
    endif()
endforeach()
