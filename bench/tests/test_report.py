# SPDX-License-Identifier: MIT
"""bench/report.py on a small result file made here: the tables, the small table, the charts
against the exact peak and their captions."""
import json
import os
import subprocess
import sys

import pytest

REPORT = os.path.join(os.path.dirname(__file__), "..", "report.py")
PEAK = 110.0
DATE = "2026-01-02T03:04:05+00:00"

# (operation, implementation, n, GFLOP/s); the product at 50 % of the peak at n = 512.
RATES = [
    ("product", "dorvane", 128, 44.0), ("product", "dorvane", 256, 49.5), ("product", "dorvane", 512, 55.0),
    ("product", "openblas", 128, 40.0), ("product", "openblas", 256, 50.0), ("product", "openblas", 512, 60.0),
    ("determinant", "dorvane", 128, 20.0), ("determinant", "dorvane", 256, 30.0), ("determinant", "dorvane", 512, 40.0),
    ("sum", "dorvane", 128, 2.0), ("sum", "dorvane", 256, 2.5), ("sum", "dorvane", 512, 3.0),
    ("product_inner50", "dorvane", 2000, 77.0), ("product_inner50", "openblas", 2000, 70.0),
]


def flops(op, n):
    return {"product": 2.0 * n ** 3, "determinant": 2.0 * n ** 3 / 3, "sum": float(n * n),
            "product_inner50": 2.0 * n * 50 * n}[op]


def write_inputs(folder):
    benchmarks = []
    for op, impl, n, rate in RATES:
        for repetition in range(3):
            r = rate * (1 + 0.01 * (repetition - 1))
            benchmarks.append({"run_name": f"{op}/{impl}/{n}", "run_type": "iteration", "GFLOPS": r,
                               "cpu_time": flops(op, n) / r, "time_unit": "ns"})
    results = folder / "results.json"
    results.write_text(json.dumps({"context": {"date": DATE, "num_cpus": 2, "mhz_per_cpu": 2000,
                                               "load_avg": [0.1, 0.2, 0.3], "openblas_core": "Zen"},
                                   "benchmarks": benchmarks}))
    peak = folder / "peak.json"
    peak.write_text(json.dumps({"model": "Test CPU (family 1, model 2)", "runs": 3, "arithmetic": [
        {"level": "sse2", "ran": True, "gflops": 25.0}, {"level": "avx512", "ran": True, "gflops": PEAK},
        {"level": "avx10", "ran": False}]}))
    table = folder / "docs" / "benchmarks.md"
    table.parent.mkdir()
    table.write_text("# Benchmarks\n\nWritten by hand, kept.\n\n"
                     "<!-- bench/run.sh rewrites everything below this line (bench/report.py) -->\nold\n")
    return results, table, peak


def run(*args):
    subprocess.run([sys.executable, REPORT, *map(str, args)], check=True)


@pytest.fixture
def report(tmp_path):
    results, table, peak = write_inputs(tmp_path)
    images = tmp_path / "docs" / "img"
    run(results, table, images, peak)
    return table.read_text(), images


def test_tables_keep_the_hand_written_part_and_give_the_fraction_of_the_peak(report):
    text, _ = report
    assert text.startswith("# Benchmarks\n\nWritten by hand, kept.\n")
    assert "\nold\n" not in text
    product = text[text.index("## product (GFLOP/s)"):text.index("## sum")]
    assert "| 512 | 55.00 | 60.00 | 0.92 | 50% | 1.09 |" in product
    assert "OpenBLAS ran its kernels for Zen" in text
    assert "110.0 GFLOP/s (avx512" in text


def test_operations_at_one_or_two_sizes_go_into_the_small_table_not_the_charts(report):
    text, images = report
    assert "## product_inner50" not in text
    assert "| product_inner50 | 2000 | 77.00 | 70.00 | 70% | 0.91 |" in text
    rates = (images / "benchmarks-rates.svg").read_text()
    assert ">product_inner50<" not in rates
    for op in ("product", "determinant", "sum"):
        assert f">{op}<" in rates


def test_charts_draw_the_peak_and_are_captioned_with_machine_level_and_date(report):
    text, images = report
    rates = (images / "benchmarks-rates.svg").read_text()
    fractions = (images / "benchmarks-peak.svg").read_text()
    for svg in (rates, fractions):
        assert "Test CPU (family 1, model 2), kernel level avx512, one thread, 2026-01-02" in svg
    assert "exact peak 110" in rates
    assert "% of the exact peak (110.0 GFLOP/s)" in fractions
    assert ">sum<" not in fractions  # counted in elements, not against the peak
    assert "(img/benchmarks-rates.svg)" in text and "(img/benchmarks-peak.svg)" in text


def test_the_same_results_give_the_same_bytes(tmp_path, report):
    _, images = report
    again = tmp_path / "again"
    run(tmp_path / "results.json", tmp_path / "again.md", again, tmp_path / "peak.json")
    for name in ("benchmarks-rates.svg", "benchmarks-peak.svg"):
        assert (again / name).read_bytes() == (images / name).read_bytes()


def test_without_the_peak_there_is_no_peak_line_and_no_fraction(tmp_path):
    results, table, _ = write_inputs(tmp_path)
    images = tmp_path / "plain"
    run(results, table, images)
    text = table.read_text()
    assert "dorvane / peak" not in text
    assert not (images / "benchmarks-peak.svg").exists()
    assert "exact peak" not in (images / "benchmarks-rates.svg").read_text()
