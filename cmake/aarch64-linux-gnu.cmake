# SPDX-License-Identifier: MIT
# Cross-build for 64-bit ARM Linux with Debian's GCC cross compiler (g++-aarch64-linux-gnu); the
# test programs run under qemu-user (qemu-aarch64), with the target's C library from
# /usr/aarch64-linux-gnu.
#
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# GoogleTest is compiled from its sources (/usr/src/googletest) for the target, as for Windows.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(DORVANE_CROSS_TRIPLE aarch64-linux-gnu)

find_program(CMAKE_C_COMPILER NAMES ${DORVANE_CROSS_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DORVANE_CROSS_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${DORVANE_CROSS_TRIPLE}-objdump)
find_program(CMAKE_NM NAMES ${DORVANE_CROSS_TRIPLE}-nm)

set(CMAKE_FIND_ROOT_PATH /usr/${DORVANE_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DORVANE_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(DORVANE_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORVANE_QEMU} -L /usr/${DORVANE_CROSS_TRIPLE})
endif()
