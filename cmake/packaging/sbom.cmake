# After cpack has made a package, and normalize-packages.cmake has made it
# final: texts/sbom.py writes its SBOM, from what notices.py found of each
# component. The packages are still in cpack's own folder; cpack copies
# them into the output folder after this script, and the SBOM goes there
# directly.
set(output_dir "${CPACK_OUTPUT_FILE_PREFIX}")
if(output_dir STREQUAL "")
    set(output_dir "${CPACK_PACKAGE_DIRECTORY}")
endif()
execute_process(
    COMMAND "${CPACK_W1_101166_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/texts/sbom.py"
        "--components=${CPACK_W1_101166_THIRD_PARTY_DIR}/components.json" "--output-dir=${output_dir}"
        "--program=${CPACK_W1_101166_PROJECT}" "--version=${CPACK_PACKAGE_VERSION}"
        "--description=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" "--vendor=${CPACK_PACKAGE_VENDOR}"
        "--license-id=${CPACK_W1_101166_LICENSE}" -- ${CPACK_PACKAGE_FILES}
    COMMAND_ERROR_IS_FATAL ANY)
