# Before cpack packs, and before normalize-staging.cmake dates the staged
# files: where the releaser names a code-signing certificate and its key,
# each staged .exe is signed with Authenticode (Debian's osslsigncode,
# SHA-256), so that the package, its checksum and its SBOM are all of the
# signed program, made once. tools/release tries the pair before it builds
# and verifies what this signed; here a pair that cannot sign stops the
# packing all the same.
#
#   W1_101166_AUTHENTICODE_CERT       the certificate, PEM, its chain after it
#   W1_101166_AUTHENTICODE_KEY        its private key, PEM, not encrypted
#   W1_101166_AUTHENTICODE_TIMESTAMP  an RFC 3161 time-stamping server (optional)
#
# Neither set, nothing changes: an unsigned package is the same whoever
# packs it. Also run as a script (cmake -DCPACK_TEMPORARY_INSTALL_DIRECTORY=
# FOLDER -P), which is how tools/release tries the pair on a small .exe.

set(certificate "$ENV{W1_101166_AUTHENTICODE_CERT}")
set(key "$ENV{W1_101166_AUTHENTICODE_KEY}")
if(certificate STREQUAL "" AND key STREQUAL "")
    return()
endif()
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
if(NOT programs)
    return()
endif()
# The leading blank keeps CMake from wrapping the one line.
if(certificate STREQUAL "" OR key STREQUAL "")
    message(FATAL_ERROR " W1_101166_AUTHENTICODE_CERT and W1_101166_AUTHENTICODE_KEY name the certificate and its key together, and only one is set")
endif()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR " osslsigncode, which signs the .exe with Authenticode, was not found (Debian's osslsigncode has it)")
endif()
set(timestamp "")
if(NOT "$ENV{W1_101166_AUTHENTICODE_TIMESTAMP}" STREQUAL "")
    set(timestamp -ts "$ENV{W1_101166_AUTHENTICODE_TIMESTAMP}")
endif()
foreach(program IN LISTS programs)
    file(REMOVE "${program}.signed")
    execute_process(
        COMMAND "${OSSLSIGNCODE}" sign -certs "${certificate}" -key "${key}" -h sha256 ${timestamp}
            -in "${program}" -out "${program}.signed"
        OUTPUT_QUIET
        RESULT_VARIABLE failed)
    if(failed)
        file(REMOVE "${program}.signed")
        message(FATAL_ERROR " osslsigncode could not sign ${program} with ${certificate} and ${key}")
    endif()
    # Written over the program, which keeps its mode.
    execute_process(COMMAND cp -- "${program}.signed" "${program}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${program}.signed")
endforeach()
