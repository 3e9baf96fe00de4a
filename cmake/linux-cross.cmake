# Cross-build the Linux program for W1_101166_DEBIAN_ARCH, a Debian
# architecture of linux-architectures.txt, with Debian's cross compiler and
# musl-dev:<arch>. The suites run it under qemu-user, the i386 one too,
# since an x86-64 kernel may be built without 32-bit support. (riscv64 has
# no musl in Debian 12.)

set(CMAKE_SYSTEM_NAME Linux)

# try_compile reads this file again in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES W1_101166_DEBIAN_ARCH)

# The architecture's row of the table: its names for the compiler, CMake,
# rpm and qemu.
set(w1_101166_table "${CMAKE_CURRENT_LIST_DIR}/linux-architectures.txt")
file(STRINGS "${w1_101166_table}" w1_101166_arch REGEX "^${W1_101166_DEBIAN_ARCH}[ \t]")
if(NOT W1_101166_DEBIAN_ARCH MATCHES "^[a-z0-9]+$" OR NOT w1_101166_arch)
    message(FATAL_ERROR "W1_101166_DEBIAN_ARCH is '${W1_101166_DEBIAN_ARCH}', which is no architecture of ${w1_101166_table}")
endif()
string(REGEX REPLACE "[ \t]+" ";" w1_101166_arch "${w1_101166_arch}")
list(GET w1_101166_arch 1 triplet)
list(GET w1_101166_arch 2 CMAKE_SYSTEM_PROCESSOR)
list(GET w1_101166_arch 3 W1_101166_RPM_ARCH)
list(GET w1_101166_arch 4 qemu)

find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++ REQUIRED)
find_program(W1_101166_QEMU NAMES qemu-${qemu}-static qemu-${qemu})
if(W1_101166_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${W1_101166_QEMU}")
endif()
