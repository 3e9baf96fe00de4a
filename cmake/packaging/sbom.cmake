# After cpack has made a package, and normalize-packages.cmake has made it
# final: texts/sbom.py writes a CycloneDX 1.5 SBOM beside it, P.cdx.json for
# the package P, from what the notices step found of each component
# (components.json).

# The packages are still in cpack's own folder, as final as they will be;
# cpack copies them into the output folder after this script, and the SBOM
# goes there directly.
set(output_dir "${CPACK_OUTPUT_FILE_PREFIX}")
if(output_dir STREQUAL "")
    set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
endif()
# Dated by the build, not by the packing: the project's cpack configuration
# sets SOURCE_DATE_EPOCH.
execute_process(
    COMMAND "${CPACK_W1_101166_PYTHON}" "${CPACK_W1_101166_TEXTS}" sbom
        "--components=${CPACK_W1_101166_THIRD_PARTY_DIR}/components.json" "--output-dir=${output_dir}"
        "--program=${CPACK_W1_101166_PROGRAM}" "--version=${CPACK_PACKAGE_VERSION}"
        "--description=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" "--vendor=${CPACK_PACKAGE_VENDOR}"
        "--license-id=${CPACK_W1_101166_LICENSE}" "--epoch=$ENV{SOURCE_DATE_EPOCH}"
        -- ${CPACK_PACKAGE_FILES}
    COMMAND_ERROR_IS_FATAL ANY)
