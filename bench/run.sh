#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the benchmarks, measures this machine's exact peak, runs them (one thread for every
# implementation, pinned to one CPU, all in one run, each measurement repeated) and writes
# docs/benchmarks.md (the part below its generated-part line: rates, ratios, each operation's
# fraction of the exact peak) and its charts, docs/img/benchmarks-rates.svg and benchmarks-peak.svg.
#   bench/run.sh [extra Google Benchmark options, e.g. --benchmark_filter=product]
# DORVANE_BENCH_REPETITIONS (default 5) and DORVANE_BENCH_MIN_TIME (seconds, default 0.1)
# set the effort. The machine should be otherwise idle; on a shared one, compare the ratios
# of one run rather than absolute rates.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages cmake g++ make libbenchmark-dev libopenblas-dev libeigen3-dev python3 python3-matplotlib util-linux

tree=build/bench
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DDORVANE_BUILD_TESTS=OFF -DDORVANE_BUILD_EXAMPLES=OFF \
  -DDORVANE_BUILD_BENCHMARKS=ON > /dev/null
cmake --build "$tree" -j"${DORVANE_JOBS:-2}" --target dorvane_bench dorvane_exact_peak

# Everything pinned to one CPU (DORVANE_BENCH_CPU, default the last one).
cpu="${DORVANE_BENCH_CPU:-$(($(nproc) - 1))}"

# This machine's exact peak, for each operation's fraction of it: three runs, arithmetic only
# (bench/peak.sh measures the cache bandwidths too and keeps the machine's table).
rm -f "$tree"/peak-run-*.json
for i in 1 2 3; do
  taskset -c "$cpu" "$tree/bench/dorvane_exact_peak" --arithmetic-only --json "$tree/peak-run-$i.json" > /dev/null
done
/usr/bin/python3 bench/report.py peak "$tree/peak.json" - "$tree"/peak-run-*.json

results="$tree/results.json"
# OpenBLAS at full strength: OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE, which some environments set
# for older OpenBLAS builds, would hold it to another core's kernels (AVX2 on an AVX-512 CPU);
# they are unset for this command only. The report names the kernels OpenBLAS ran.
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 taskset -c "$cpu" "$tree/bench/dorvane_bench" \
  --benchmark_repetitions="${DORVANE_BENCH_REPETITIONS:-5}" \
  --benchmark_min_time="${DORVANE_BENCH_MIN_TIME:-0.1}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=false \
  --benchmark_format=console --benchmark_out_format=json --benchmark_out="$results" "$@" > "$tree/results.txt"
/usr/bin/python3 bench/report.py "$results" docs/benchmarks.md docs/img "$tree/peak.json"
echo "wrote docs/benchmarks.md (below its generated-part line) and its charts in docs/img from $results"

# The companion library on 1 and 2 threads beside the library and OpenBLAS on 1 and 2 threads,
# every CPU allowed (docs/parallel.md); the speedups of 2 threads over 1 and the times against
# OpenBLAS's on 2 go to $tree/parallel-summary.txt.
parallel="$tree/parallel.json"
env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1 DORVANE_BENCH_PARALLEL=1 \
  "$tree/bench/dorvane_bench" \
  --benchmark_repetitions="${DORVANE_BENCH_REPETITIONS:-5}" \
  --benchmark_min_time="${DORVANE_BENCH_MIN_TIME:-0.1}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_format=console --benchmark_out_format=json --benchmark_out="$parallel" "$@" > "$tree/parallel.txt"
/usr/bin/python3 bench/parallel_summary.py "$parallel" | tee "$tree/parallel-summary.txt"
