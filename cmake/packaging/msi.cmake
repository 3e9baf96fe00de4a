# The .msi of the Windows program: the tools that make it, and its upgrade
# code. normalize-packages.cmake makes it from msi.wxs.in, with
# texts/msi.py, from the files cpack staged.

include("${CMAKE_CURRENT_LIST_DIR}/../missing-tool.cmake")
w1_101166_find_tool(W1_101166_WIXL wixl wixl)
w1_101166_find_tool(W1_101166_MSIBUILD msitools msibuild)
w1_101166_find_tool(W1_101166_MSIINFO msitools msiinfo)
execute_process(COMMAND "${W1_101166_PYTHON}" -c "import olefile" RESULT_VARIABLE no_olefile OUTPUT_QUIET ERROR_QUIET)
if(no_olefile)
    w1_101166_missing_tool("${W1_101166_PYTHON} cannot import olefile, with which the .msi is made the same whoever makes it (Debian's python3-olefile, which tests/install-deps installs)")
endif()

set(CPACK_W1_101166_WIXL "${W1_101166_WIXL}")
set(CPACK_W1_101166_MSIBUILD "${W1_101166_MSIBUILD}")
set(CPACK_W1_101166_MSIINFO "${W1_101166_MSIINFO}")
# Every version's package has this upgrade code, by which Windows Installer
# knows an older one to replace: it must never change.
set(CPACK_W1_101166_MSI_UPGRADE_CODE 7674ed51-6ba6-4188-8cee-ac9614e84c55)
# The version the .exe carries in its VERSIONINFO, which Windows
# Installer's file rules go by.
set(CPACK_W1_101166_MSI_PROGRAM_VERSION "${W1_101166_VERSION4}")
