# The .exe's resources: a version resource made from the one version in
# project(), and an application manifest that asks for no elevation and
# declares the Windows versions the program is made for. The description
# is the capitalised summary of cmake/project-facts.cmake.

enable_language(RC)

set(W1_101166_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," W1_101166_VERSION_COMMAS "${W1_101166_VERSION4}")

configure_file(cmake/W1_101166.exe.manifest.in W1_101166.exe.manifest @ONLY)
configure_file(cmake/W1_101166.rc.in W1_101166.rc @ONLY)
target_sources(W1_101166 PRIVATE "${PROJECT_BINARY_DIR}/W1_101166.rc")
set_property(SOURCE "${PROJECT_BINARY_DIR}/W1_101166.rc" APPEND PROPERTY
    OBJECT_DEPENDS "${PROJECT_BINARY_DIR}/W1_101166.exe.manifest")
