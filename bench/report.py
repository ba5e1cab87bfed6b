# SPDX-License-Identifier: MIT
"""Writes docs/benchmarks.md.

    report.py RESULTS.json TABLE.md IMAGES [PEAK.json]
        Turns a Google Benchmark JSON file of dorvane_bench into the results tables (Markdown) and
        two charts in the folder IMAGES (SVG): benchmarks-rates.svg, GFLOP/s against size, one line
        per implementation, one panel per operation measured at three sizes or more, with the
        machine's exact peak drawn across each panel counted in flops; benchmarks-peak.svg, each
        such operation's fraction of the exact peak against size. Operations measured at one or two
        sizes go into one small table instead. Each chart is captioned with the machine, the kernel
        level and the date of the run. With PEAK.json (written by `report.py peak`), each table of
        an operation counted in flops also gives dorvane's fraction of the exact peak; without it
        there is no peak line and no fraction chart. Only the part of TABLE.md after the line
        GENERATED is rewritten; what is above it is kept; the images are linked from it relative to
        TABLE.md.

    report.py peak OUT.json TABLE.md RUN.json...
        Takes the runs of dorvane_exact_peak (--json), writes their medians to OUT.json and puts
        this machine's table into the section of TABLE.md between PEAK_BEGIN and PEAK_END (its
        own subsection, named by the model; the other machines' tables stay). TABLE.md "-":
        OUT.json only.
"""
import collections
import datetime
import json
import os
import re
import statistics
import sys
import textwrap


ORDER = ["dorvane", "reference", "openblas", "eigen", "plain_loop"]
OPERATIONS = ["product", "product_inner64", "product_inner50", "product_outer50", "sum", "difference", "scaling", "transpose", "transpose_in_place", "pivoting",
              "triangularization", "determinant", "inverse", "triangularization_exchanges", "determinant_exchanges",
              "inverse_exchanges", "factorization", "householder", "householder_tall128"]
PEERS = ["openblas", "eigen", "plain_loop", "reference"]
UNITS = {"transpose": "G elements/s", "transpose_in_place": "G elements/s", "pivoting": "G elements/s",
         "householder_tall128": "GFLOP/s of its exact work"}
# The operations whose tables give the fraction of the exact peak: flops counted as "*" 2mkn; "t",
# "d", "f" 2n^3/3; "i" 2n^3 (the nominal counts of the rates); "h" its exact work, below (the tall
# reduction's rate already counts it).
PEAK_COUNTED = ["product", "product_inner64", "product_inner50", "product_outer50", "triangularization",
                "determinant", "inverse", "triangularization_exchanges", "determinant_exchanges",
                "inverse_exchanges", "factorization", "householder", "householder_tall128"]

GENERATED = "<!-- bench/run.sh rewrites everything below this line (bench/report.py) -->"
PEAK_BEGIN = "<!-- exact peak tables: bench/peak.sh updates this machine's table (bench/report.py) -->"
PEAK_END = "<!-- end of the exact peak tables -->"


def householder_exact_flops(n):
    """The exact work of "h" on an n x n operand, as docs/performance.md counts it: the products
    the fast path makes, step 0 m x m times m x n, step k > 0 (m-k) x (m-k) times (m-k) x (m+n),
    2 flops per multiply-add pair."""
    m = n
    pairs = m * m * n + sum((m - k) ** 2 * (m + n) for k in range(1, n))
    return 2.0 * pairs


def load(path):
    with open(path) as f:
        data = json.load(f)
    rates = collections.defaultdict(list)
    times = collections.defaultdict(list)
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or "GFLOPS" not in b or b.get("error_occurred"):
            continue
        op, impl, size = b["run_name"].split("/")
        rates[(op, impl, int(size))].append(b["GFLOPS"])
        times[(op, impl, int(size))].append(b["cpu_time"])
    return data["context"], rates, times


def best_level(peak):
    """The level with the highest exact peak (the level the library runs at on this CPU)."""
    ran = [level for level in peak["arithmetic"] if level.get("ran")]
    best = max(ran, key=lambda level: level["gflops"]) if ran else None
    if best:
        best = dict(best, runs=peak.get("runs", 1))
    return best


def main(results, table_path, image_dir, peak_path=None):
    context, rates, times = load(results)
    peak = None
    if peak_path:
        with open(peak_path) as f:
            peak_data = json.load(f)
        peak = best_level(peak_data)
        if peak:
            peak["model"] = peak_data.get("model")
    medians = {key: statistics.median(values) for key, values in rates.items()}
    median_times = {key: statistics.median(values) for key, values in times.items()}
    unit = time_unit_seconds(results)
    present = {op for op, _, _ in rates}
    operations = [op for op in OPERATIONS if op in present] + sorted(present - set(OPERATIONS))
    sizes_of = {op: sorted({k[2] for k in medians if k[0] == op}) for op in operations}
    charted = [op for op in operations if len(sizes_of[op]) >= 3]
    few = [op for op in operations if len(sizes_of[op]) < 3]

    def counted_rate(op, n):
        """dorvane's rate as the fraction of the exact peak counts it ("h" by its exact work)."""
        if op == "householder":
            t = median_times.get((op, "dorvane", n))
            return householder_exact_flops(n) / (t * unit) * 1e-9 if t else None
        return medians.get((op, "dorvane", n))

    def fraction_of_peak(op, n):
        d = counted_rate(op, n) if peak is not None and op in PEAK_COUNTED else None
        return d / peak["gflops"] if d else None

    def time_over_openblas(op, n):
        d, v = median_times.get((op, "dorvane", n)), median_times.get((op, "openblas", n))
        return d / v if d and v else None

    date = str(context.get("date", ""))[:10]
    model = (peak or {}).get("model") or lscpu_model()[0]
    level = f", kernel level {peak['level']}" if peak else ""
    caption = f"{model}{level}, one thread, {date}"
    core = context.get("openblas_core")
    lines = [
        "# Benchmarks",
        "",
        "Generated by `bench/run.sh` (Google Benchmark, `bench/dorvane_bench.cpp`); every implementation",
        "runs on one thread, all in the same run, the order of the measurements shuffled, each one",
        f"repeated {max(len(v) for v in rates.values())} times. Rates are medians of the repetitions in GFLOP/s of the nominal",
        "operation counts (product 2n^3; triangularization, factorization, determinant 2n^3/3; inverse",
        "2n^3; Householder reduction with the orthogonal factor formed 8n^3/3; element-wise n^2); the",
        "transposes and the pivoting count G elements per second. Ratios are dorvane's median over the",
        "other implementation's median: above 1 dorvane is faster. The column \"time / openblas\" is the",
        "other way round, dorvane's median CPU time over OpenBLAS's: below 1 dorvane is faster. The thin",
        "products are named by their large dimension N: product_inner64 is N x 64 times 64 x N,",
        "product_inner50 N x 50 times 50 x N, product_outer50 50 x N times N x 50. Triangularization,",
        "determinant and inverse have a dominant diagonal (no row exchanges); the *_exchanges tables run",
        "them on operands whose rows are exchanged at nearly every step. householder_tall128 is the",
        "reduction of an N x 128 operand, its rate counted by its exact work.",
        "",
        f"Machine: {model}, {context.get('num_cpus')} CPUs at {context.get('mhz_per_cpu')} MHz, "
        f"load average {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))} at the start; "
        f"run {context.get('date')}.",
        "",
    ]
    if core:
        lines += textwrap.wrap(
            f"OpenBLAS ran its kernels for {core} (as `openblas_get_corename()` reports them in the "
            "same run).", width=100) + [""]
    if peak:
        lines += textwrap.wrap(
            f"Exact peak of this machine, measured by `dorvane_exact_peak` in the same run: "
            f"{peak['gflops']:.1f} GFLOP/s ({peak['level']}; separate multiplies and adds, one core, "
            f"median of {peak.get('runs', 1)} runs). The column \"dorvane / peak\" is dorvane's rate over it, "
            "flops counted as \"*\" 2mkn; \"t\", \"d\", \"f\" 2n^3/3; \"i\" 2n^3; for householder, "
            "\"dorvane exact GFLOP/s\" counts its exact work, the products its definition requires "
            "(docs/performance.md), and the fraction is of that rate.", width=100) + [""]
    images = os.path.relpath(image_dir, os.path.dirname(os.path.abspath(table_path)) or ".")
    lines += [f"![GFLOP/s against size, one panel per operation, the exact peak dashed ({caption})]"
              f"({images}/benchmarks-rates.svg)", ""]
    if peak:
        lines += [f"![Fraction of the exact peak against size, one line per operation ({caption})]"
                  f"({images}/benchmarks-peak.svg)", ""]
    for op in charted:
        impls = [i for i in ORDER if any(k[0] == op and k[1] == i for k in medians)]
        peers = [p for p in PEERS if p in impls]
        lines.append(f"## {op} ({UNITS.get(op, 'GFLOP/s')})")
        lines.append("")
        timed = "openblas" in impls
        fraction = peak is not None and op in PEAK_COUNTED
        exact = fraction and op == "householder"
        header = (["n"] + impls + [f"dorvane / {p}" for p in peers] + (["dorvane exact GFLOP/s"] if exact else []) +
                  (["dorvane / peak"] if fraction else []) + (["time / openblas"] if timed else []))
        lines.append("| " + " | ".join(header) + " |")
        lines.append("|" + "---|" * len(header))
        for n in sizes_of[op]:
            row = [str(n)]
            for i in impls:
                v = medians.get((op, i, n))
                row.append(f"{v:.2f}" if v is not None else "")
            for p in peers:
                d, v = medians.get((op, "dorvane", n)), medians.get((op, p, n))
                row.append(f"{d / v:.2f}" if d and v else "")
            if exact:
                d = counted_rate(op, n)
                row.append(f"{d:.2f}" if d else "")
            if fraction:
                f = fraction_of_peak(op, n)
                row.append(f"{f:.0%}" if f else "")
            if timed:
                r = time_over_openblas(op, n)
                row.append(f"{r:.2f}" if r else "")
            lines.append("| " + " | ".join(row) + " |")
        lines.append("")
    if few:
        header = ["operation", "N", "dorvane", "openblas"] + (["dorvane / peak"] if peak else []) + ["time / openblas"]
        lines += ["## Measured at one or two sizes", "", "| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
        for op in few:
            for n in sizes_of[op]:
                d, o = medians.get((op, "dorvane", n)), medians.get((op, "openblas", n))
                f, r = fraction_of_peak(op, n), time_over_openblas(op, n)
                row = [op, str(n), f"{d:.2f}" if d else "", f"{o:.2f}" if o else ""]
                row += ([f"{f:.0%}" if f else ""] if peak else []) + [f"{r:.2f}" if r else ""]
                lines.append("| " + " | ".join(row) + " |")
        lines.append("")
    kept = ""
    if os.path.exists(table_path):
        with open(table_path) as f:
            existing = f.read()
        if GENERATED in existing:
            kept = existing[:existing.index(GENERATED)]
    if not kept:
        kept = "# Benchmarks\n\n" + PEAK_BEGIN + "\n" + PEAK_END + "\n\n"
    with open(table_path, "w") as f:
        f.write(kept + GENERATED + "\n\n" + "\n".join(lines[2:]))

    import matplotlib  # only here: `report.py peak` needs no plotting

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    # The same results give the same bytes: no date in the file, fixed element ids, text as text.
    matplotlib.rcParams.update({"svg.hashsalt": "dorvane", "svg.fonttype": "none"})
    os.makedirs(image_dir, exist_ok=True)

    def save(fig, name, title):
        fig.suptitle(f"{title}\n{caption}", fontsize=10)
        fig.tight_layout()
        fig.savefig(os.path.join(image_dir, name), format="svg", metadata={"Date": None})
        plt.close(fig)

    columns = 3
    rows = max(1, (len(charted) + columns - 1) // columns)
    fig, axes = plt.subplots(rows, columns, figsize=(4.2 * columns, 3.0 * rows), squeeze=False)
    for ax, op in zip(axes.flat, charted):
        for impl in ORDER:
            points = sorted((k[2], v) for k, v in medians.items() if k[0] == op and k[1] == impl)
            if points:
                ax.plot([p[0] for p in points], [p[1] for p in points], marker="o", markersize=3, label=impl,
                        color=f"C{ORDER.index(impl)}")
        if peak and op in PEAK_COUNTED:
            if op == "householder":
                points = [(n, counted_rate(op, n)) for n in sizes_of[op] if counted_rate(op, n)]
                ax.plot([p[0] for p in points], [p[1] for p in points], marker="o", markersize=3,
                        linestyle=":", color="C0", label="dorvane, exact work")
            ax.axhline(peak["gflops"], color="k", linestyle="--", linewidth=1,
                       label=f"exact peak {peak['gflops']:.0f}")
        ax.set_xscale("log", base=2)
        ax.set_title(op, fontsize=10)
        ax.set_xlabel("n")
        ax.set_ylabel(UNITS.get(op, "GFLOP/s"))
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize=6)
    for ax in list(axes.flat)[len(charted):]:
        ax.axis("off")
    save(fig, "benchmarks-rates.svg", "dorvane beside its reference build, OpenBLAS and Eigen")

    if peak:
        fig, ax = plt.subplots(figsize=(8, 5))
        styles = ["-", "--", "-.", ":"]
        for i, op in enumerate(op for op in charted if op in PEAK_COUNTED):
            points = [(n, fraction_of_peak(op, n)) for n in sizes_of[op] if fraction_of_peak(op, n)]
            ax.plot([p[0] for p in points], [100 * p[1] for p in points], marker="o", markersize=3, label=op,
                    linestyle=styles[i // 10 % len(styles)])
        ax.axhline(100, color="k", linestyle="--", linewidth=1)
        ax.set_xscale("log", base=2)
        ax.set_ylim(0, 105)
        ax.set_xlabel("n")
        ax.set_ylabel(f"% of the exact peak ({peak['gflops']:.1f} GFLOP/s)")
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize=7, loc="upper left")
        save(fig, "benchmarks-peak.svg", "dorvane's rate as a fraction of the exact peak")


def time_unit_seconds(results):
    """Seconds per unit of the cpu_time fields (Google Benchmark writes each entry's time_unit)."""
    with open(results) as f:
        data = json.load(f)
    units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for b in data["benchmarks"]:
        return units[b.get("time_unit", "ns")]
    return 1e-9


def lscpu_model():
    """The model name as lscpu gives it, with the family and model numbers."""
    fields = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                fields.setdefault(key.strip(), value.strip())
                if not line.strip():
                    break
    except OSError:
        pass
    name = fields.get("model name", "unknown CPU")
    if "cpu family" in fields:
        name += f" (family {fields['cpu family']}, model {fields.get('model', '?')})"
    return name, "hypervisor" in fields.get("flags", "").split()


def peak(out_path, table_path, runs):
    data = []
    for path in runs:
        with open(path) as f:
            data.append(json.load(f))
    levels = []
    for i, level in enumerate(data[0]["arithmetic"]):
        rates = [d["arithmetic"][i]["gflops"] for d in data if d["arithmetic"][i]["ran"]]
        entry = {"level": level["level"], "ran": bool(rates), "lanes": level["lanes"]}
        if rates:
            entry.update(gflops=statistics.median(rates), low=min(rates), high=max(rates),
                         by_sums={k: statistics.median(d["arithmetic"][i]["by_sums"][k] for d in data)
                                  for k in level["by_sums"]})
        levels.append(entry)
    bandwidth = []
    measured = [d for d in data if d["bandwidth"]]
    for i, level in enumerate(measured[0]["bandwidth"] if measured else []):
        values = [d["bandwidth"][i]["gbs"] for d in measured]
        bandwidth.append({"level": level["level"], "from": level["from"], "to": level["to"],
                          "gbs": statistics.median(values), "low": min(values), "high": max(values)})
    loads = [d.get("load_avg", "") for d in data]
    summary = {"model": lscpu_model()[0], "runs": len(data), "repetitions": data[0]["repetitions"],
               "arithmetic": levels, "bandwidth": bandwidth, "caches": data[0]["caches"], "load_avg": loads}
    with open(out_path, "w") as f:
        json.dump(summary, f, indent=2)

    if table_path == "-":
        return

    def size(b):
        for unit, shift in (("GiB", 30), ("MiB", 20), ("KiB", 10)):
            if b >= 1 << shift and b % (1 << shift) == 0:
                return f"{b >> shift} {unit}"
        return f"{b} B"

    model, virtual = lscpu_model()
    caches = measured[0]["caches"] if measured else data[0]["caches"]
    table = [
        f"### {model}",
        "",
    ] + textwrap.wrap(
        f"Measured {datetime.date.today().isoformat()} by `bench/peak.sh` on a {'virtual machine' if virtual else 'machine'} "
        f"of {os.cpu_count()} CPUs, pinned to one: {len(data)} runs of {data[0]['repetitions']} samples; "
        f"medians of the runs' medians, the range over the runs beside them. Load average (1, 5, 15 min) at "
        f"the start of each run: {'; '.join(loads)}. Caches as the C library reports them: L1d "
        f"{size(caches['l1d'])}, L2 {size(caches['l2'])}, L3 {size(caches['l3']) if caches['l3'] else 'none'}.",
        width=100) + [
        "",
        "| level | lanes | exact peak GFLOP/s | range over runs | GFLOP/s by number of sums |",
        "|---|---|---|---|---|",
    ]
    for level in levels:
        if not level["ran"]:
            table.append(f"| {level['level']} | {level['lanes']} | SKIPPED: not on this CPU | | |")
            continue
        by = ", ".join(f"{k}: {v:.1f}" for k, v in level["by_sums"].items())
        table.append(f"| {level['level']} | {level['lanes']} | {level['gflops']:.1f} | "
                     f"{level['low']:.1f}-{level['high']:.1f} | {by} |")
    table += ["", "| read bandwidth | GB/s | range over runs | buffers |", "|---|---|---|---|"]
    for b in bandwidth:
        table.append(f"| {b['level']} | {b['gbs']:.1f} | {b['low']:.1f}-{b['high']:.1f} | "
                     f"{size(b['from'])} to {size(b['to'])} |")
    table.append("")
    section = "\n".join(table)

    with open(table_path) as f:
        doc = f.read()
    if PEAK_BEGIN not in doc:
        head = doc.index(GENERATED) if GENERATED in doc else len(doc)
        doc = doc[:head] + PEAK_BEGIN + "\n" + PEAK_END + "\n\n" + doc[head:]
    begin = doc.index(PEAK_BEGIN) + len(PEAK_BEGIN) + 1
    end = doc.index(PEAK_END)
    tables = doc[begin:end]
    # One subsection per model: replace this model's, keep the others.
    parts = re.split(r"(?m)^(?=### )", tables)
    kept = [p for p in parts if p.strip() and not p.startswith(f"### {model}\n")]
    others = "".join(p if p.endswith("\n\n") else p.rstrip("\n") + "\n\n" for p in kept)
    doc = doc[:begin] + others + section + "\n" + doc[end:]
    with open(table_path, "w") as f:
        f.write(doc)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "peak":
        peak(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        main(*sys.argv[1:5])
