#!/usr/bin/python3
"""The browser page's speed against the native redraw, in one run.

    bench/page_bench.py [--page PAGE] [--native BENCH] [--rounds N] [--pairs N]

Rounds alternate: the native BM_RedrawTurning (build/bench/
palvoran_redraw_bench, 5 repetitions), then in headless Chromium the page's
own timing of 2,000 redraws at new angles (the angles set, the picture
drawn and put on the canvas, as a drag does), each timed alone and in
batches of 100 (performance.now() moves in 100 us steps in a page: 1 us a
redraw), and of the drawing alone.  Also the time from
opening the page from disk to its first picture standing, and the page's
size.  Prints the medians and their ratios; run it on a quiet machine.  On
a loaded one the native wall time swells far beyond its processor time
while the page's own timing is wall time only: the ratio to the native
processor time is then the one to read (the stricter of the two).
Then pairs: short native runs and page batches by turns, each page batch
over the native runs either side of it, the ratio least touched by the
machine's slow spells.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_driver as pd  # noqa: E402

REDRAWS, BATCH = 2000, 100
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def native_median_us(bench, work):
    out = os.path.join(work, "native.json")
    subprocess.run([bench, "--benchmark_filter=^BM_RedrawTurning$", "--benchmark_repetitions=5",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL)
    runs = json.load(open(out))["benchmarks"]
    median = [r for r in runs if r.get("aggregate_name") == "median"][0]
    scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[median["time_unit"]]
    return median["real_time"] * scale, median["cpu_time"] * scale


def native_short_us(bench, work):
    """One short run of BM_RedrawTurning (about 0.2 s): its processor time."""
    out = os.path.join(work, "short.json")
    subprocess.run([bench, "--benchmark_filter=^BM_RedrawTurning$", "--benchmark_min_time=0.2",
                    "--benchmark_out=" + out, "--benchmark_out_format=json"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run = json.load(open(out))["benchmarks"][0]
    scale = {"ns": 1e-3, "us": 1, "ms": 1e3}[run["time_unit"]]
    return run["cpu_time"] * scale


def paired_ratios(page, bench, work, pairs):
    """The page's redraw over the native one, each pair measured within a
    second or so: this machine has spells, seconds long, in which both run
    about half as fast again, and medians taken minutes apart can fall in
    different spells.  Native, page, native: the page's median batch over
    the mean of the native runs either side."""
    ratios = []
    before = native_short_us(bench, work)
    for _ in range(pairs):
        timing = page.js("return window.palvoran.bench(%d, %d)" % (500, BATCH))
        after = native_short_us(bench, work)
        ratios.append(timing["batched"] * 1000 / ((before + after) / 2))
        before = after
    return ratios


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", default=os.path.join(ROOT, "build-web", "web", "palvoran.html"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "bench", "palvoran_redraw_bench"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pairs", type=int, default=30)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as work:
        driver = pd.start_browser(os.path.join(work, "chromium"))
        try:
            page = pd.Page(driver, "file://" + os.path.abspath(args.page) + "?probe")
            first = [page.open() for _ in range(7)]
            native_wall, native_cpu, single, batched, drawing = [], [], [], [], []
            for _ in range(args.rounds):
                wall, cpu = native_median_us(args.native, work)
                native_wall.append(wall)
                native_cpu.append(cpu)
                page.open()
                page.press_start()
                timing = page.js("return window.palvoran.bench(%d, %d)" % (REDRAWS, BATCH))
                single.append(timing["single"] * 1000)
                batched.append(timing["batched"] * 1000)
                drawing.append(timing["drawing"] * 1000)
            ratios = paired_ratios(page, args.native, work, args.pairs)
        finally:
            driver.quit()

    med = statistics.median
    print("page: %s, %d bytes" % (args.page, os.path.getsize(args.page)))
    print("first picture from file://: median %.0f ms (of %s)" % (med(first), ", ".join("%.0f" % t for t in first)))
    print("native BM_RedrawTurning: %.1f us wall, %.1f us processor (medians of %d rounds)"
          % (med(native_wall), med(native_cpu), args.rounds))
    print("page redraw at new angles: %.1f us in batches of %d, %.1f us each alone (medians of %d x %d)"
          % (med(batched), BATCH, med(single), args.rounds, REDRAWS))
    print("of which the drawing alone, without the canvas: %.1f us" % med(drawing))
    print("ratio page / native (wall): %.2f" % (med(batched) / med(native_wall)))
    print("ratio page / native (processor): %.2f" % (med(batched) / med(native_cpu)))
    quartiles = statistics.quantiles(ratios, n=4)
    print("ratio page / native, %d pairs a second apart: median %.2f (quartiles %.2f, %.2f; worst %.2f)"
          % (len(ratios), med(ratios), quartiles[0], quartiles[2], max(ratios)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
