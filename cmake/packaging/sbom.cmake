# After cpack has made a package final (normalize-packages.cmake runs
# first): its SBOM, the one texts/notices.py wrote at configure with the
# package's own values in place. None depends on when or where it was
# made: the time is SOURCE_DATE_EPOCH, the build's, and the serial number
# a UUID made of the package's hash. cpack copies the package from its own
# folder into the output folder after this script; the SBOM goes there.
file(READ "${CPACK_W1_101166_SBOM}" skeleton)
string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(SHA256 "${package}" sha256)
    # In RFC 4122's namespace for URLs.
    string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "sha256:${sha256}" TYPE SHA1)
    cmake_path(GET package FILENAME name)
    string(REPLACE "<sha256>" "${sha256}" bom "${skeleton}")
    string(REPLACE "<serial>" "${serial}" bom "${bom}")
    string(REPLACE "<timestamp>" "${timestamp}" bom "${bom}")
    string(REPLACE "<package>" "${name}" bom "${bom}")
    file(WRITE "${CPACK_OUTPUT_FILE_PREFIX}/${name}.cdx.json" "${bom}")
endforeach()
