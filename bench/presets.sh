#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times "*", "t", "d", "f", "i" (n = 256 to 2048) and "h" (128, 256) under every cache geometry
# preset of the test build with presets, beside the machine's own geometry, pinned to one CPU, and
# checks that every preset gives the machine's bits (dorvane_presets_bench, bench/presets.cpp).
#   bench/presets.sh [dorvane_presets_bench options, e.g. --quick, --ops "*t", --sizes 512]
# DORVANE_PRESETS_CPU picks the CPU (default the last one). The table goes to stdout and to
# build/bench-presets/presets.md. The machine should be otherwise idle.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make util-linux

tree=build/bench-presets
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF \
  -DDORVANE_INSTALL=OFF -DDORVANE_BUILD_BENCHMARKS=ON -DDORVANE_BENCH_PEERS=OFF > /dev/null
cmake --build "$tree" -j"${DORVANE_JOBS:-2}" --target dorvane_presets_bench

cpu="${DORVANE_PRESETS_CPU:-$(($(nproc) - 1))}"
echo "pinned to CPU $cpu; load average at the start $(cut -d' ' -f1-3 /proc/loadavg); $(date -u +%Y-%m-%dT%H:%M:%SZ)"
lscpu | grep -E '^ *(Model name|L1d|L2)' || true
taskset -c "$cpu" "$tree/bench/dorvane_presets_bench" "$@" | tee "$tree/presets.md"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg); table in $tree/presets.md"
