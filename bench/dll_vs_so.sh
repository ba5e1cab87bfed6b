#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows DLLs beside the 64-bit .so, in one run: the framework-free harness
# (bench/harness.cpp) built natively against libdorvane.so and with mingw-w64 as a 32-bit and a
# 64-bit Windows program that loads dorvane.dll; the native one runs here, the 32-bit one under
# wine where this kernel runs 32-bit programs, the 64-bit one under wine64. All runs pinned to
# the same CPU; prints a table of each build's median time per call and its ratio to the .so's.
#   bench/dll_vs_so.sh [--quick] [other options of dorvane_harness]
# Only native runs count: timings under a software emulator of the CPU mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make python3 util-linux g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine32:i386 wine64

jobs="${DORVANE_JOBS:-2}"
native=build/bench-plain
win32=build/bench-windows
win64=build/bench-windows64
out=build/bench-dll
mkdir -p "$out"
rm -f "$out"/*.txt

options=(-DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF -DDORVANE_INSTALL=OFF
  -DDORVANE_BUILD_BENCHMARKS=ON)
cmake -S . -B "$native" "${options[@]}" -DDORVANE_BENCH_PEERS=OFF > /dev/null
cmake --build "$native" -j"$jobs" --target dorvane_harness
for pair in "$win32:cmake/mingw-i686.cmake" "$win64:cmake/mingw-x86_64.cmake"; do
  tree="${pair%%:*}"
  toolchain=()  # given once: a configured tree keeps its toolchain
  [ -f "$tree/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="${pair#*:}")
  cmake -S . -B "$tree" "${toolchain[@]}" "${options[@]}" > /dev/null
  cmake --build "$tree" -j"$jobs" --target dorvane_harness
done

cpu="${DORVANE_BENCH_CPU:-$(($(nproc) - 1))}"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); every run pinned to CPU $cpu"
echo "64-bit .so: $native/bench/dorvane_harness $*"
taskset -c "$cpu" "$native/bench/dorvane_harness" "$@" | tee "$out/so.txt"

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'WINEPREFIX="$PWD/$win32/wineprefix" wineserver -k 2> /dev/null || true;
      WINEPREFIX="$PWD/$win64/wineprefix" wineserver -k 2> /dev/null || true' EXIT

if can_run_i386; then
  echo "32-bit DLL under wine: $win32/dorvane_harness.exe $*"
  (
    export WINEARCH=win32 WINEPREFIX="$PWD/$win32/wineprefix"
    [ -f "$WINEPREFIX/system.reg" ] || echo "creating the wine prefix $WINEPREFIX" >&2
    wine cmd /c exit
    cd "$win32" && taskset -c "$cpu" wine ./dorvane_harness.exe "$@"
  ) | tr -d '\r' | tee "$out/dll32.txt"
else
  cat << 'BANNER'

##########################################################################################
##                                                                                      ##
##   SKIPPED the 32-bit DLL: this kernel cannot run 32-bit programs                     ##
##                                                                                      ##
##   (no IA32 emulation, so wine cannot start the 32-bit harness). The DLL and its      ##
##   harness were built; the table has no 32-bit column. Timings under a software       ##
##   emulator of the CPU would mean nothing: run this script on a machine whose kernel  ##
##   runs 32-bit programs, or under KVM.                                                ##
##                                                                                      ##
##########################################################################################

BANNER
fi

wine64=$(sed -n 's/^DORVANE_WINE:FILEPATH=//p' "$win64/CMakeCache.txt")
if [ -x "$wine64" ]; then
  echo "x64 DLL under wine64 (a check of the Windows build of the harness): $win64/dorvane_harness.exe $*"
  (
    export WINEARCH=win64 WINEPREFIX="$PWD/$win64/wineprefix"
    [ -f "$WINEPREFIX/system.reg" ] || echo "creating the wine prefix $WINEPREFIX" >&2
    "$wine64" cmd /c exit
    cd "$win64" && taskset -c "$cpu" "$wine64" ./dorvane_harness.exe "$@"
  ) | tr -d '\r' | tee "$out/dll64.txt"
else
  echo "wine64 not found: the x64 DLL is built but not run"
fi

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 bench/harness_table.py ".so=$out/so.txt" "32-bit DLL=$out/dll32.txt" "x64 DLL (wine64)=$out/dll64.txt" \
  | tee "$out/table.md"
