# After cpack has made a package, and normalize-packages.cmake has made it
# final: its SBOM, the one texts/notices.py wrote at configure with the
# package's own values filled in. Nothing in it depends on when or where it
# was made: its time is SOURCE_DATE_EPOCH, the build's, and its serial
# number a UUID made from the package's hash. The packages are still in
# cpack's own folder; cpack copies them into the output folder after this
# script, and the SBOM goes there directly.
set(output_dir "${CPACK_OUTPUT_FILE_PREFIX}")
if(output_dir STREQUAL "")
    set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
endif()
file(READ "${CPACK_W1_101166_SBOM}" skeleton)
string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(SHA256 "${package}" sha256)
    # In RFC 4122's namespace for URLs.
    string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "sha256:${sha256}" TYPE SHA1)
    cmake_path(GET package FILENAME name)
    set(bom "${skeleton}")
    foreach(field IN ITEMS sha256 serial timestamp)
        string(REPLACE "<${field}>" "${${field}}" bom "${bom}")
    endforeach()
    string(REPLACE "<package>" "${name}" bom "${bom}")
    file(WRITE "${output_dir}/${name}.cdx.json" "${bom}")
endforeach()
