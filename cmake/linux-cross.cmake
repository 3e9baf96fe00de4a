# Cross-build the Linux program for another architecture with Debian's cross
# compiler for it, linked statically against Debian's musl for it
# (musl-dev:<arch>, through dpkg's multiarch) by cmake/musl.cmake. The
# architecture is W1_101166_DEBIAN_ARCH, by Debian's name: arm64, armhf,
# i386, ppc64el or s390x. The suites run the program under qemu-user where
# it is installed: the i386 one too, since an x86-64 kernel may have been
# built without 32-bit support (this project's own machines are). (riscv64
# has no musl in Debian 12, so it is not among them.)

set(CMAKE_SYSTEM_NAME Linux)

# try_compile reads this file again in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES W1_101166_DEBIAN_ARCH)

# Debian's architecture: the compiler's triplet, CMake's processor name, the
# .rpm's architecture and qemu-user's name for it. The table is all the
# architectures there are.
set(w1_101166_arch_arm64 aarch64-linux-gnu aarch64 aarch64 aarch64)
set(w1_101166_arch_armhf arm-linux-gnueabihf armv7l armv7hl arm)
set(w1_101166_arch_i386 i686-linux-gnu i686 i686 i386)
set(w1_101166_arch_ppc64el powerpc64le-linux-gnu ppc64le ppc64le ppc64le)
set(w1_101166_arch_s390x s390x-linux-gnu s390x s390x s390x)
set(row w1_101166_arch_${W1_101166_DEBIAN_ARCH})
if(NOT DEFINED ${row} OR W1_101166_DEBIAN_ARCH STREQUAL "")
    get_cmake_property(variables VARIABLES)
    list(FILTER variables INCLUDE REGEX "^w1_101166_arch_")
    list(TRANSFORM variables REPLACE "^w1_101166_arch_" "")
    list(JOIN variables ", " known)
    message(FATAL_ERROR "W1_101166_DEBIAN_ARCH is '${W1_101166_DEBIAN_ARCH}'; it takes one of ${known}")
endif()
list(GET ${row} 0 triplet)
list(GET ${row} 1 CMAKE_SYSTEM_PROCESSOR)
list(GET ${row} 2 W1_101166_RPM_ARCH)
list(GET ${row} 3 qemu)

find_program(CMAKE_CXX_COMPILER NAMES ${triplet}-g++ REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(W1_101166_QEMU NAMES qemu-${qemu}-static qemu-${qemu})
if(W1_101166_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${W1_101166_QEMU}")
endif()
