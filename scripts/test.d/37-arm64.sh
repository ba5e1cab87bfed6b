#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# 64-bit ARM Linux: the library and the test suite cross-built with GCC for aarch64 and run under
# qemu-user: the behaviour tests, the allocation-failure and robustness tests, the fast paths
# against the reference build (tests/diff; also under every rounding mode and FZ, where the
# emulator honours them), the pinned golden results, the export list, and no
# fused multiply-add in the library (the disassembly check knows the ARM forms).
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake make binutils g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user googletest

jobs="${DORVANE_JOBS:-2}"
tree=build/arm64
toolchain=()  # given once: a configured tree keeps its toolchain
[ -f "$tree/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
cmake -S . -B "$tree" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=ON > /dev/null
cmake --build "$tree" -j"$jobs"

qemu-aarch64 -L /usr/aarch64-linux-gnu "$tree/dorvane_example" > /dev/null
# The robustness tables with their smaller shapes only: emulated, the full tables take minutes.
export DORVANE_ROBUST_SMALL=1
# Two differential tests of orders 1024 to 1100 (the paths that follow the stack's room) take
# several minutes each under qemu-aarch64. They run natively at every level, the generic one that
# this build runs included; here the stack tests still compare those paths, order 1024, with the
# budget's bit for bit (the first thread against threads of unknown room).
large=(EliminationDifferential.DeepPanelsWhereTheStackHasRoom FactorizationDifferential.TileSizedByTheRoom)
for test in "${large[@]}"; do
  echo "SKIPPED $test (tests/diff): orders 1024-1100 take minutes under qemu-aarch64; run natively"
done
ctest --test-dir "$tree" --output-on-failure -j"$jobs" -E "^($(IFS='|'; echo "${large[*]}"))\$"
# What the emulated CPU could not run (a floating-point mode it does not honour, say), by name.
grep -h '^SKIPPED' "$tree/Testing/Temporary/LastTest.log" || true
