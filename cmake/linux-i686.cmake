# SPDX-License-Identifier: MIT
# 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu, which can stay installed
# beside the other cross compilers, where g++-multilib cannot), run under qemu-i386 (user mode),
# which needs no 32-bit support from the kernel:
#
#   cmake -S . -B build/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
#
# The same 32-bit kernels as the 32-bit Windows DLL (8 vector registers, SSE2 arithmetic), on
# every machine, whether or not its kernel executes 32-bit programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
# SSE2 arithmetic for everything built here, the tests included (as in the Windows build): x87
# would round twice and load NaNs through its own registers.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DORVANE_QEMU_I386 NAMES qemu-i386 qemu-i386-static)
if(DORVANE_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORVANE_QEMU_I386} -L /usr/i686-linux-gnu)
endif()
