# SPDX-License-Identifier: MIT
"""Puts the outputs of dorvane_harness from several builds side by side: one row per operation
and size, each build's median time per call and its ratio to the first build's (above 1: slower
than the first).

    harness_table.py LABEL=OUTPUT.txt[,OUTPUT.txt...] [LABEL=...]

Several outputs of one build (rounds of the same run) give the median of their medians. A build
whose outputs are missing or empty is left out; the first build is the base of the ratios.
"""
import os
import statistics
import sys

ORDER = "*tdifh+x"


def load(path):
    times = {}
    header = {}
    if not os.path.exists(path):
        return header, times
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 4 and fields[0] == "result":
                times[(fields[1], int(fields[2]))] = float(fields[3])
            elif len(fields) >= 2:
                header[fields[0]] = " ".join(fields[1:])
    return header, times


def milliseconds(t):
    return f"{t * 1e3:.4g}"


def main(args):
    builds = []
    for arg in args:
        label, _, paths = arg.partition("=")
        rounds = [load(path)[1] for path in paths.split(",")]
        keys = {k for times in rounds for k in times}
        times = {k: statistics.median(t[k] for t in rounds if k in t) for k in keys}
        if times:
            builds.append((label, len([t for t in rounds if t]), times))
    if not builds:
        print("no harness output to compare", file=sys.stderr)
        return 1
    base_label, _, base = builds[0]
    print("rounds: " + ", ".join(f"{label} {count}" for label, count, _ in builds))
    print()
    header = ["op", "n", f"{base_label} ms"]
    for label, _, _ in builds[1:]:
        header += [f"{label} ms", f"{label} / {base_label}"]
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    keys = sorted({k for _, _, t in builds for k in t}, key=lambda k: (ORDER.index(k[0]), k[1]))
    for op, n in keys:
        row = [f'"{op}"', str(n), milliseconds(base[(op, n)]) if (op, n) in base else ""]
        for _, _, times in builds[1:]:
            t = times.get((op, n))
            b = base.get((op, n))
            row += [milliseconds(t) if t else "", f"{t / b:.2f}" if t and b else ""]
        print("| " + " | ".join(row) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
