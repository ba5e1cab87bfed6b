# SPDX-License-Identifier: MIT
# Compiler settings that every build of the library's sources shares. Results must be the
# rounded IEEE double operations in the written order, under whatever rounding mode the caller
# holds: no contraction into fused multiply-add, no fast-math, no folding or rewriting that
# assumes rounding to nearest (-frounding-math), SSE2 rather than x87 on 32-bit x86. Only GCC and
# Clang are known to honour these flags; any other compiler is refused at configure time (one
# that ignores them, or defaults to fast floating point, would build a library that looks right
# and gives other bits). Paths of the source and build trees are written as "dorvane" and "build"
# wherever the compiler would record them (__FILE__, debug information), so that a build in
# another folder gives the same bytes.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$")
  message(FATAL_ERROR "dorvane builds with GCC or Clang only, not with ${CMAKE_CXX_COMPILER_ID} "
    "(${CMAKE_CXX_COMPILER}): its results are exact only where the compiler keeps every rounded "
    "operation as written (-ffp-contract=off -frounding-math, no fast-math). Choose GCC or Clang "
    "with -DCMAKE_CXX_COMPILER=g++ or clang++.")
endif()

# 32-bit x86: the target processor, not only the width of a pointer (a 32-bit ARM build has
# 4-byte pointers too and no SSE2).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([iI][3-6]86|[xX]86)$" OR
   (CMAKE_SYSTEM_PROCESSOR MATCHES "^([xX]86_64|AMD64|amd64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 4))
  set(DORVANE_X86_32 ON)
else()
  set(DORVANE_X86_32 OFF)
endif()

function(dorvane_library_settings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
    -ffp-contract=off -fno-fast-math -frounding-math -fno-math-errno
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=dorvane -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  if(DORVANE_X86_32)
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
endfunction()
