# The manual page, dated by the build and compressed as Debian's policy asks
# (gzip -n keeps name and time out of the header).

find_program(GZIP_EXECUTABLE gzip REQUIRED)

# A file of the build tree, compressed for installing beside it: OUTPUT is
# SOURCE.gz, where gzip writes it.
function(w1_101166_gzip source output)
    add_custom_command(OUTPUT "${output}" DEPENDS "${source}"
        COMMAND "${GZIP_EXECUTABLE}" -9nkf "${source}" VERBATIM)
endfunction()

configure_file(doc/W1_101166.1.in W1_101166.1 @ONLY)
set(W1_101166_MANUAL_PAGE "${PROJECT_BINARY_DIR}/W1_101166.1.gz")
w1_101166_gzip("${PROJECT_BINARY_DIR}/W1_101166.1" "${W1_101166_MANUAL_PAGE}")
add_custom_target(manual_page ALL DEPENDS "${W1_101166_MANUAL_PAGE}")
