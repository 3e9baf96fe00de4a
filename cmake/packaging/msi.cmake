# What the .msi is made with (texts/msi.py, which normalize-packages.cmake
# runs on the files cpack staged): a machine without it says so here.
include("${CMAKE_CURRENT_LIST_DIR}/../missing-tool.cmake")
w1_101166_find_tool(W1_101166_WIXL wixl wixl)
w1_101166_find_tool(W1_101166_MSIBUILD msitools msibuild)
w1_101166_find_tool(W1_101166_MSIINFO msitools msiinfo)
execute_process(COMMAND "${W1_101166_PYTHON}" -c "import olefile" RESULT_VARIABLE no_olefile OUTPUT_QUIET ERROR_QUIET)
if(no_olefile)
    message(FATAL_ERROR "${W1_101166_PYTHON} cannot import olefile, with which the .msi is made the same whoever makes it (Debian's python3-olefile, which tests/install-deps installs)")
endif()
# The version the .exe carries in its VERSIONINFO, which Windows
# Installer's file rules go by.
set(CPACK_W1_101166_MSI_PROGRAM_VERSION "${W1_101166_VERSION4}")
