# After normalize-packages.cmake, and before cpack writes the checksums and
# the SBOMs: where W1_101166_SIGNING_KEY names a key, rpmsign signs each
# .rpm with it, and rpmkeys verifies it as one who downloads it would, in
# an rpm database that holds that key alone. rpm reads every value it is
# given as macros, and runs what they say: it is given the key's
# fingerprint, gpg's path and a folder that mktemp makes in /tmp, never in
# the caller's TMPDIR; rpmkeys reads the package on its standard input,
# and gpg finds GnuPG's home itself. cpack goes on past a script that
# fails, so a package that is not signed is taken away; the leading blank
# keeps CMake from wrapping the one line.
set(key "$ENV{W1_101166_SIGNING_KEY}")
set(packages "${CPACK_PACKAGE_FILES}")
list(FILTER packages INCLUDE REGEX "\\.rpm$")
if(key STREQUAL "" OR NOT packages)
    return()
endif()
# refuse(WHY [SAID]): and the last line of what a tool SAID, gpg's or rpm's.
function(refuse why)
    file(REMOVE_RECURSE ${packages} ${keys})
    if(ARGC GREATER 1)
        string(STRIP "${ARGV1}" said)
        string(REGEX REPLACE ".*\n|^-: " "" said "${said}")
        string(APPEND why " (${said})")
    endif()
    message(FATAL_ERROR " ${why}; ${packages} was removed")
endfunction()

string(LENGTH "${key}" length)
if(NOT key MATCHES "^[0-9A-Fa-f]+$" OR NOT length MATCHES "^(40|64)$")
    refuse("W1_101166_SIGNING_KEY is '${key}', and cpack signs an .rpm only with a key named by its fingerprint")
endif()
find_program(RPMSIGN rpmsign)
find_program(RPMKEYS rpmkeys)
find_program(GPG gpg)
if(NOT RPMSIGN OR NOT RPMKEYS OR NOT GPG)
    refuse("rpmsign, rpmkeys and gpg, which sign the .rpm, were not all found (Debian's rpm and gpg have them)")
endif()
# The fingerprint and "!": that key, a subkey among the key's others.
execute_process(COMMAND mktemp -d /tmp/w1-101166-rpmkeys.XXXXXX OUTPUT_VARIABLE keys OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(NOT failed)
    execute_process(COMMAND "${GPG}" --batch --armor --export "${key}!" OUTPUT_FILE "${keys}/key.asc")
    execute_process(COMMAND "${RPMKEYS}" --dbpath "${keys}" --import "${keys}/key.asc"
        OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE failed)
endif()
if(failed)
    refuse("rpmkeys cannot take the key ${key} from gpg into an rpm database of its own" "${said}")
endif()
# rpm's own gpg is gpg2, which Debian has not: the one found, as a macro.
string(REPLACE "%" "%%" gpg "${GPG}")
foreach(package IN LISTS packages)
    execute_process(COMMAND "${RPMSIGN}" --addsign --define "_gpg_name ${key}!" --define "__gpg ${gpg}"
        --define "_gpg_path %{nil}" -- "${package}" OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE failed)
    if(failed)
        refuse("rpmsign cannot sign with the key ${key}" "${said}")
    endif()
    execute_process(COMMAND "${RPMKEYS}" --dbpath "${keys}" --define "_pkgverify_level signature" -K -
        INPUT_FILE "${package}" OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE failed)
    if(failed)
        refuse("${package} is not signed with the key ${key}, rpmkeys -K finds" "${said}")
    endif()
endforeach()
file(REMOVE_RECURSE "${keys}")
