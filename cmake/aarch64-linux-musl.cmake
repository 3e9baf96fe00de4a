# Cross-build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), linked statically against musl for arm64
# (musl-dev:arm64) by cmake/musl.cmake. The suites run the program under
# qemu-user where it is installed.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(W1_101166_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(W1_101166_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${W1_101166_QEMU}")
endif()
