#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures this machine's exact peak (separate vector multiplies and adds at each level the CPU
# has) and the read bandwidth of each cache level, pinned to one CPU, several runs, and puts the
# medians into this machine's table in docs/benchmarks.md (the other machines' tables stay).
#   bench/peak.sh [RUNS]   (default 5; DORVANE_PEAK_CPU picks the CPU, default the last one)
# The medians also go to build/bench-plain/peak.json, which bench/run.sh can use.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make python3 util-linux

runs="${1:-5}"
tree=build/bench-plain
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF \
  -DDORVANE_INSTALL=OFF -DDORVANE_BUILD_BENCHMARKS=ON -DDORVANE_BENCH_PEERS=OFF > /dev/null
cmake --build "$tree" -j"${DORVANE_JOBS:-2}" --target dorvane_exact_peak
# The loops are inline asm; the disassembly shows that nothing in the program is fused.
sh tests/check_no_fma.sh "$tree/bench/dorvane_exact_peak"

cpu="${DORVANE_PEAK_CPU:-$(($(nproc) - 1))}"
rm -f "$tree"/peak-run-*.json
for i in $(seq 1 "$runs"); do
  echo "run $i of $runs (load average $(cut -d' ' -f1-3 /proc/loadavg)), pinned to CPU $cpu"
  taskset -c "$cpu" "$tree/bench/dorvane_exact_peak" --json "$tree/peak-run-$i.json" > "$tree/peak-run-$i.txt"
  sed -n '/^level/,/^$/p' "$tree/peak-run-$i.txt" | head -5
done
/usr/bin/python3 bench/report.py peak "$tree/peak.json" docs/benchmarks.md "$tree"/peak-run-*.json
echo "wrote $tree/peak.json and this machine's table in docs/benchmarks.md"
