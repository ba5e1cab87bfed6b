# SPDX-License-Identifier: MIT
# DORVANE_NARROW_KERNELS: a test build of Linux x86-64 whose fast library builds (the shipped
# libdorvane.so and every test build but the straightforward reference) compile the kernels of
# 32-bit x86 in place of their own: the register tiles, strip widths and narrow-row rules chosen
# for 8 vector registers, the AVX-512 product's multiplies in inline assembly without its
# assembly tile (src/kernels/contract.h, DORVANE_WIDE_REGISTERS). The compiler is held to the
# registers that 32-bit x86 has: xmm8-xmm31 (and so ymm and zmm 8-31) and r10-r15 are never
# allocated, which leaves 8 vector registers and 9 general ones (rax, rbx, rcx, rdx, rsi, rdi,
# rbp, r8, r9; the argument registers stay free, the calling convention needs them). 32-bit
# emulators lack AVX-512, so this is where the 32-bit AVX-512 kernels run (scripts/test.d,
# docs/windows.md). Results must be the same bits as every other build's.
option(DORVANE_NARROW_KERNELS "Test build: compile the 32-bit x86 kernels on x86-64 (never shipped)" OFF)

set(DORVANE_NARROW_FLAGS)
foreach(register RANGE 8 31)
  list(APPEND DORVANE_NARROW_FLAGS -ffixed-xmm${register})
endforeach()
foreach(register RANGE 10 15)
  list(APPEND DORVANE_NARROW_FLAGS -ffixed-r${register})
endforeach()
# A function that realigns its stack (64-byte vectors on it) holds the address of its arguments in
# r10, or in r13 where it ends with a tail call; GCC takes that register even when it is fixed, and
# a fixed r13 is then neither saved nor restored, though the caller's value lives there (r13 is
# callee-saved). Without tail calls it is always r10, which the caller does not keep across a
# call, as 32-bit x86 uses ecx.
list(APPEND DORVANE_NARROW_FLAGS -fno-optimize-sibling-calls)

if(DORVANE_NARROW_KERNELS)
  set(narrow_refused "DORVANE_NARROW_KERNELS is a test build of Linux x86-64 with GCC that compiles the 32-bit x86 kernels")
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    message(FATAL_ERROR "${narrow_refused}; this target is ${CMAKE_SYSTEM_PROCESSOR} with "
                        "${CMAKE_SIZEOF_VOID_P}-byte pointers. A 32-bit x86 build has those kernels already, "
                        "other architectures have none.")
  endif()
  if(WIN32)
    message(FATAL_ERROR "${narrow_refused}; the 64-bit DLL ships the 64-bit kernels: build it without the "
                        "option.")
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "${narrow_refused}; ${CMAKE_CXX_COMPILER_ID} cannot hold the compiler to 32-bit "
                        "x86's registers (no -ffixed-xmm8 ... -ffixed-xmm31): configure with g++.")
  endif()
  if(DORVANE_INSTALL)
    message(FATAL_ERROR "${narrow_refused}; its libdorvane.so is not the shipped library and is never "
                        "installed: configure with -DDORVANE_INSTALL=OFF.")
  endif()
  # GCC only warns of a register it does not know.
  include(CheckCXXSourceCompiles)
  list(JOIN DORVANE_NARROW_FLAGS " " narrow_flags)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS "${narrow_flags}")
  check_cxx_source_compiles("int main() { return 0; }" DORVANE_NARROW_FLAGS_ACCEPTED
                            FAIL_REGEX "unknown register" "unrecognized" "unknown argument")
  unset(CMAKE_REQUIRED_FLAGS)
  if(NOT DORVANE_NARROW_FLAGS_ACCEPTED)
    message(FATAL_ERROR "${narrow_refused}; this compiler refuses ${narrow_flags}")
  endif()
  message(STATUS "dorvane: the fast builds compile the 32-bit x86 kernels, held to 8 vector and 9 general registers")
endif()

# dorvane_narrow_settings(<target>): the build's sources under the registers of 32-bit x86.
function(dorvane_narrow_settings target)
  target_compile_options(${target} PRIVATE ${DORVANE_NARROW_FLAGS})
endfunction()
