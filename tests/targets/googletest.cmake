# SPDX-License-Identifier: MIT
# GoogleTest for a Linux cross-build (64-bit ARM): compiled from its sources for the target, as
# for Windows (tests/windows), since the build machine has no GoogleTest libraries of the target's
# architecture. The test programs then run under the emulator that the toolchain file names
# (qemu-user), through CMAKE_CROSSCOMPILING_EMULATOR.
set(DORVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DORVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
