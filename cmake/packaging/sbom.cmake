# After cpack has made a package, and normalize-packages.cmake has made it
# final: texts/sbom.py writes its SBOM, as third-party.cmake set it up. The
# packages are still in cpack's own folder; cpack copies them into the
# output folder after this script, and the SBOM goes there directly.
set(output_dir "${CPACK_OUTPUT_FILE_PREFIX}")
if(output_dir STREQUAL "")
    set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
endif()
execute_process(COMMAND ${CPACK_W1_101166_SBOM} "--output-dir=${output_dir}" -- ${CPACK_PACKAGE_FILES}
    COMMAND_ERROR_IS_FATAL ANY)
