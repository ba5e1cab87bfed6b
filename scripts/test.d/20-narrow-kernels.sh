#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The kernels of 32-bit x86 on this x86-64 machine (DORVANE_NARROW_KERNELS): the shipped library
# and the build that runs every kernel level compile the shapes that the 32-bit DLL ships (6 x 1
# vector product tiles and four-vector strips at AVX-512, 2 x 2 tiles at SSE2 and AVX2, the
# AVX-512 multiplies in inline assembly without the 64-bit assembly tile), held to 8 vector and
# 9 general registers. 32-bit emulators lack AVX-512: this is where its 32-bit kernels run. The
# registers are checked in the disassembly; every level this CPU has runs against the reference
# build (the differential and kernel tests, also under every floating-point mode), and
# the shipped library's corpus must give the pinned golden results. The option is refused where
# it does not apply (clang, an installed library). Build tree: build/narrow, reused.
set -euo pipefail
. scripts/packages.sh
ensure_packages cmake make g++ libgtest-dev binutils

jobs="${DORVANE_JOBS:-2}"
tree=build/narrow

if [ "$(uname -m)" != x86_64 ]; then
  echo "SKIPPED: the narrow kernels (32-bit x86 shapes) build on x86-64 only; this machine is $(uname -m)"
  exit 0
fi

# step <what> <command>...: runs the command and prints its time.
step() {
  local what=$1 start
  shift
  start=$(date +%s)
  "$@"
  echo "--- $what ($(( $(date +%s) - start )) s)"
}

build() {
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DDORVANE_NARROW_KERNELS=ON -DDORVANE_INSTALL=OFF \
    -DDORVANE_BUILD_TESTS=ON -DDORVANE_BUILD_EXAMPLES=OFF > /dev/null
  cmake --build "$tree" -j"$jobs" --target dorvane dorvane_diff_tests dorvane_corpus
}
step build build

step registers sh tests/check_narrow_registers.sh "$tree/libdorvane.so" "$tree/libdorvane_kernels.a"
step "no fused multiply-add" sh tests/check_no_fma.sh "$tree/libdorvane.so"

# Every level this CPU has against the reference; the differential tests name each level the CPU
# lacks in a line that starts with SKIPPED (AVX-512 above all: its 32-bit kernels run nowhere else).
step "differential and kernel tests" "$tree/tests/diff/dorvane_diff_tests" --gtest_brief=1
golden() {
  local golden_file=$PWD/tests/golden/golden.txt
  (cd "$tree/tests/corpus" && ./dorvane_corpus check "$golden_file") | tail -n 1
}
step "golden results" golden

# refused <name> <cmake arguments>...: the option must not configure there, and must say why.
refused() {
  local name=$1 dir="$tree-refused/$1"
  shift
  mkdir -p "$dir"
  if "$@" -S . -B "$dir" -DDORVANE_NARROW_KERNELS=ON -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF \
       > "$dir.log" 2>&1; then
    cat "$dir.log"
    echo "DORVANE_NARROW_KERNELS configured for $name" >&2
    return 1
  fi
  grep -q 'DORVANE_NARROW_KERNELS is a test build' "$dir.log" ||
    { cat "$dir.log"; echo "DORVANE_NARROW_KERNELS refused for $name without saying why" >&2; return 1; }
  echo "refused: $name"
}
step "refused: installed library" refused install cmake -DDORVANE_INSTALL=ON
if command -v clang++ > /dev/null; then
  step "refused: clang" refused clang env CC=clang CXX=clang++ cmake -DDORVANE_INSTALL=OFF
else
  echo "SKIPPED: the refusal of clang (no clang++ here)"
fi
