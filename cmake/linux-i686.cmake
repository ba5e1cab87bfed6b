# SPDX-License-Identifier: MIT
# 32-bit x86 Linux with the build machine's compiler (-m32, Debian's g++-multilib), run under
# qemu-i386 (user mode), which needs no 32-bit support from the kernel:
#
#   cmake -S . -B build/i686 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
#
# The same 32-bit kernels as the 32-bit Windows DLL (8 vector registers, SSE2 arithmetic), on a
# machine where wine cannot run 32-bit programs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")

find_program(DORVANE_QEMU_I386 NAMES qemu-i386 qemu-i386-static)
if(DORVANE_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DORVANE_QEMU_I386})
endif()
