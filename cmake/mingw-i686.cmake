# SPDX-License-Identifier: MIT
# Cross-build for 32-bit Windows with mingw-w64 (i686), run under wine.
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(DORVANE_MINGW_TRIPLE i686-w64-mingw32)
set(DORVANE_WINE_ARCH win32)
find_program(DORVANE_WINE NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
