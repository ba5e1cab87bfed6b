# SPDX-License-Identifier: MIT
# Cross-build for 64-bit Windows (x64) with mingw-w64 (x86_64), run under wine64.
#
#   cmake -S . -B build/windows64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(DORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(DORVANE_WINE_ARCH win64)
# Debian installs the 64-bit loader as /usr/lib/wine/wine64.
find_program(DORVANE_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(DORVANE_WINE NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
