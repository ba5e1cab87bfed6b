#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The companion library's run of dorvane_bench (DORVANE_BENCH_PARALLEL): for each operation and
# order, the median times, the speedup of 2 threads over the library on one, and the time on 2
# threads over OpenBLAS's on 2.
#   bench/parallel_summary.py results.json
import collections
import json
import sys


def main(path):
    medians = {}
    for b in json.load(open(path))["benchmarks"]:
        if b.get("aggregate_name", "median") == "median" and b.get("run_type") in ("aggregate", None, "iteration"):
            name = b["run_name"] if "run_name" in b else b["name"]
            if b.get("run_type") == "aggregate" or name not in medians:
                medians[name] = b["real_time"]
    table = collections.OrderedDict()
    for name, time in medians.items():
        op, impl, order = name.split("/")
        table.setdefault((op, int(order)), {})[impl] = time
    print(f"{'operation':<20} {'order':>5} {'matrix':>10} {'2 threads':>10} {'speedup':>8} {'vs OpenBLAS on 2':>17}")
    for (op, order), row in sorted(table.items()):
        one, two, peer = row.get("dorvane"), row.get("parallel2"), row.get("openblas2")
        if one is None or two is None:
            continue
        ratio = f"{two / peer:.2f}" if peer else "-"
        print(f"{op:<20} {order:>5} {one / 1e6:>9.2f}m {two / 1e6:>9.2f}m {one / two:>8.2f} {ratio:>17}")


if __name__ == "__main__":
    main(sys.argv[1])
