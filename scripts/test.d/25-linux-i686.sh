#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 32-bit x86 build (Linux) under qemu-i386, which needs no 32-bit support from the kernel:
# the behaviour tests and the allocation-failure tests on a 32-bit size_t (the same tables as the
# 32-bit Windows DLL, whose sizes differ from a 64-bit build's), the differential tests (tests/diff:
# every operation of the shipped library and of every kernel level it has against the reference
# build of the same sources, the kernels, the cache geometries; qemu offers SSE2 and AVX2, not
# AVX-512, and the program says SKIPPED for that level), and a corpus of calls that must give the
# same bits as the Linux x86-64 build and as the pinned golden results. The same 32-bit kernels
# make up the 32-bit Windows DLL.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake make g++ g++-i686-linux-gnu qemu-user googletest binutils

jobs="${DORVANE_JOBS:-2}"
native=build/native
tree=build/linux-i686

cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
cmake --build "$native" -j"$jobs" --target dorvane_corpus

toolchain=()  # given once: a configured tree keeps its toolchain
[ -f "$tree/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake)
cmake -S . -B "$tree" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON \
  -DDORVANE_BUILD_EXAMPLES=OFF > /dev/null
cmake --build "$tree" -j"$jobs" --target dorvane dorvane_diff_tests dorvane_corpus dorvane_api_tests dorvane_heap_tests

file -L "$tree/libdorvane.so" | grep -q '32-bit' || { echo "not a 32-bit build" >&2; exit 1; }
run32() { qemu-i386 -L /usr/i686-linux-gnu "$@"; }
run32 "$tree/tests/dorvane_api_tests" --gtest_brief=1
run32 "$tree/tests/dorvane_heap_tests" --gtest_brief=1
# The differential tests with fewer trials and without their largest shapes (DORVANE_DIFF_SMALL):
# every operation still at every level that qemu runs. Three of them start a thread, and a program
# that starts a thread hangs under qemu-i386 (7.2, user mode) on this machine: those tests run
# natively and in the 32-bit DLL's stage.
threaded=CacheGeometry.EachPresetReachesTheLibraryOnTheCallingThreadOnly:StackRoom.ThreadsOfTheirOwnStack
threaded=$threaded:StackRoom.APresetHoldsForTheCallingThreadAlone
for test in $(echo "$threaded" | tr : ' '); do
  echo "SKIPPED $test (tests/diff): it starts a thread, and a thread start hangs under qemu-i386"
done
DORVANE_DIFF_SMALL=1 run32 "$tree/tests/diff/dorvane_diff_tests" --gtest_brief=1 --gtest_filter="-$threaded"
sh tests/windows/compare_corpus.sh "$PWD/$native/tests/corpus/dorvane_corpus" "$tree/corpus-files" \
  qemu-i386 -L /usr/i686-linux-gnu -E LD_LIBRARY_PATH="$PWD/$tree" "$PWD/$tree/tests/corpus/dorvane_corpus"
run32 "$tree/tests/corpus/dorvane_corpus" check tests/golden/golden.txt
sh tests/check_no_fma.sh "$tree/libdorvane.so"
