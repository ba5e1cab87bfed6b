# SPDX-License-Identifier: MIT
# What the mingw-w64 toolchain files share; each sets CMAKE_SYSTEM_PROCESSOR,
# DORVANE_MINGW_TRIPLE, DORVANE_WINE_ARCH (win32 or win64) and DORVANE_WINE (the wine loader that
# runs the test programs, wine or wine64; none found, none run) first.
#
# The posix thread model of the compiler is preferred: its C++ library has std::thread and
# std::mutex, which the test programs need. Programs and the DLL link the thread library
# statically, so nothing imports a winpthread DLL.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_C_COMPILER NAMES ${DORVANE_MINGW_TRIPLE}-gcc-posix ${DORVANE_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DORVANE_MINGW_TRIPLE}-g++-posix ${DORVANE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DORVANE_MINGW_TRIPLE}-windres windres)
find_program(CMAKE_OBJDUMP NAMES ${DORVANE_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${DORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under wine, in a prefix of the build tree's own, quietly, without the prompts
# for the .NET and HTML engines.
if(DORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env WINEARCH=${DORVANE_WINE_ARCH} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
          "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" ${DORVANE_WINE})
endif()
