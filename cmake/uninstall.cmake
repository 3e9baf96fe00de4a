# `cmake --build BUILD --target uninstall`: removes every file that the last
# `cmake --install` of this tree put in place, as install_manifest.txt lists
# them, and nothing else. Folders stay: the install may have found them
# there.

set(manifest "${CMAKE_BINARY_DIR}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "Nothing to uninstall: ${manifest} is missing, so this tree was not installed")
endif()
# As UTF-8: file(STRINGS) would otherwise split a path at its first letter
# beyond ASCII.
file(STRINGS "${manifest}" installed ENCODING UTF-8)
foreach(file IN LISTS installed)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
endforeach()
