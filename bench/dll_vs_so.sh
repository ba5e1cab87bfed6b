#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows DLLs beside the 64-bit .so, in one run: the framework-free harness
# (bench/harness.cpp) built natively against libdorvane.so and with mingw-w64 as a 32-bit and a
# 64-bit Windows program that loads dorvane.dll; the native one runs here, the 32-bit one under
# wine where this kernel runs 32-bit programs, the 64-bit one under wine64. All runs pinned to
# the same CPU, the builds taking turns for DORVANE_HARNESS_ROUNDS rounds (default 2); prints a
# table of each build's median time per call and its ratio to the .so's (build/bench-dll/).
# Beside them, always, the .so built with DORVANE_NARROW_KERNELS (the 32-bit kernel shapes, the
# compiler held to 32-bit x86's registers): the stand-in for the 32-bit DLL on a machine that
# cannot run it, and its kernels' share of the DLL's difference where it can.
#   bench/dll_vs_so.sh [--quick] [other options of dorvane_harness]
# Only native runs count: timings under a software emulator of the CPU mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make python3 util-linux g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine32:i386 wine64

jobs="${DORVANE_JOBS:-2}"
native=build/bench-plain
narrow=build/bench-narrow
win32=build/bench-windows
win64=build/bench-windows64
out=build/bench-dll
mkdir -p "$out"
rm -f "$out"/*.txt

options=(-DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF -DDORVANE_INSTALL=OFF
  -DDORVANE_BUILD_BENCHMARKS=ON)
cmake -S . -B "$native" "${options[@]}" -DDORVANE_BENCH_PEERS=OFF > /dev/null
cmake --build "$native" -j"$jobs" --target dorvane_harness
cmake -S . -B "$narrow" "${options[@]}" -DDORVANE_BENCH_PEERS=OFF -DDORVANE_NARROW_KERNELS=ON > /dev/null
cmake --build "$narrow" -j"$jobs" --target dorvane_harness
for pair in "$win32:cmake/mingw-i686.cmake" "$win64:cmake/mingw-x86_64.cmake"; do
  tree="${pair%%:*}"
  toolchain=()  # given once: a configured tree keeps its toolchain
  [ -f "$tree/CMakeCache.txt" ] || toolchain=(-DCMAKE_TOOLCHAIN_FILE="${pair#*:}")
  cmake -S . -B "$tree" "${toolchain[@]}" "${options[@]}" > /dev/null
  cmake --build "$tree" -j"$jobs" --target dorvane_harness
done

cpu="${DORVANE_BENCH_CPU:-$(($(nproc) - 1))}"
rounds="${DORVANE_HARNESS_ROUNDS:-2}"
wine64=$(sed -n 's/^DORVANE_WINE:FILEPATH=//p' "$win64/CMakeCache.txt")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'WINEPREFIX="$PWD/$win32/wineprefix" wineserver -k 2> /dev/null || true;
      WINEPREFIX="$PWD/$win64/wineprefix" wineserver -k 2> /dev/null || true' EXIT

run32=false
if can_run_i386; then
  run32=true
  export WINEARCH=win32 WINEPREFIX="$PWD/$win32/wineprefix"
  [ -f "$WINEPREFIX/system.reg" ] || echo "creating the wine prefix $WINEPREFIX"
  wine cmd /c exit
else
  cat << 'BANNER'

##########################################################################################
##                                                                                      ##
##   SKIPPED the 32-bit DLL: this kernel cannot run 32-bit programs                     ##
##                                                                                      ##
##   (no IA32 emulation, so wine cannot start the 32-bit harness). The DLL and its      ##
##   harness were built; the table has no 32-bit column, and the .so held to the        ##
##   32-bit kernels stands in for it. Timings under a software emulator of the CPU      ##
##   would mean nothing: run this script on a machine whose kernel runs 32-bit          ##
##   programs, or under KVM.                                                            ##
##                                                                                      ##
##########################################################################################

BANNER
fi
run64=false
if [ -x "$wine64" ]; then
  run64=true
  export WINEARCH=win64 WINEPREFIX="$PWD/$win64/wineprefix"
  [ -f "$WINEPREFIX/system.reg" ] || echo "creating the wine prefix $WINEPREFIX"
  "$wine64" cmd /c exit
else
  echo "wine64 not found: the x64 DLL is built but not run"
fi

# The builds take turns, round after round, so that a change of load on a shared machine falls
# on all of them alike; each build's figure is the median over the rounds.
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); every run pinned to CPU $cpu; $rounds rounds"
so=() held=() dll32=() dll64=()
for round in $(seq 1 "$rounds"); do
  echo "round $round: 64-bit .so ($native/bench/dorvane_harness $*)"
  taskset -c "$cpu" "$native/bench/dorvane_harness" "$@" > "$out/so-$round.txt"
  so+=("$out/so-$round.txt")
  echo "round $round: 64-bit .so held to the 32-bit kernels ($narrow/bench/dorvane_harness $*)"
  taskset -c "$cpu" "$narrow/bench/dorvane_harness" "$@" > "$out/held-$round.txt"
  held+=("$out/held-$round.txt")
  if $run32; then
    echo "round $round: 32-bit DLL under wine ($win32/dorvane_harness.exe $*)"
    (cd "$win32" && WINEARCH=win32 WINEPREFIX="$PWD/wineprefix" taskset -c "$cpu" wine ./dorvane_harness.exe "$@") \
      | tr -d '\r' > "$out/dll32-$round.txt"
    dll32+=("$out/dll32-$round.txt")
  fi
  if $run64; then
    echo "round $round: x64 DLL under wine64, a check of the harness's Windows build ($win64/dorvane_harness.exe $*)"
    (cd "$win64" && WINEARCH=win64 WINEPREFIX="$PWD/wineprefix" taskset -c "$cpu" "$wine64" ./dorvane_harness.exe "$@") \
      | tr -d '\r' > "$out/dll64-$round.txt"
    dll64+=("$out/dll64-$round.txt")
  fi
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
join() { local IFS=,; echo "$*"; }
/usr/bin/python3 bench/harness_table.py ".so=$(join "${so[@]}")" ".so held to 32-bit kernels=$(join "${held[@]}")" \
  "32-bit DLL=$(join "${dll32[@]+"${dll32[@]}"}")" \
  "x64 DLL (wine64)=$(join "${dll64[@]+"${dll64[@]}"}")" | tee "$out/table.md"
if ! $run32; then
  echo
  echo "SKIPPED the 32-bit DLL: this kernel cannot run 32-bit programs (the table has no 32-bit column)"
fi
