#!/usr/bin/env python3
"""Whole-process cost of `palvoran --render FILE` against a plain C program
that fills the same 500 x 505 bitmap, sets as many pixels as the default
picture has non-white ones and writes it with libpng (palvoran_plain_png).

Both run in the same session, interleaved (the order alternating from one
round to the next), into a directory on tmpfs where there is one, so that
the disk's flushes (the program syncs what it writes) are not what is
measured.  Prints the medians, the ratio, and the share of the program's
time that the redraw takes (BM_Redraw of palvoran_redraw_bench, when it is
built).

usage: bench/render_process.py [--build DIR] [--rounds N] [--program PATH]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(argv):
    """Seconds from spawning `argv` to reaping it, and the processor time
    (user and system) it took; output discarded."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                           (os.POSIX_SPAWN_DUP2, devnull, 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(argv))
    return elapsed, usage.ru_utime + usage.ru_stime


def non_white_pixels(palvoran, workdir):
    """Pixels of the default picture that are not white."""
    path = os.path.join(workdir, "count.ppm")
    subprocess.run([palvoran, "--render", path], check=True)
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    header = b"P6\n500 505\n255\n"
    if not data.startswith(header):
        sys.exit("unexpected picture header")
    pixels = data[len(header):]
    white = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] == b"\xff\xff\xff")
    return len(pixels) // 3 - white


def redraw_seconds(build):
    """One redraw of the default picture, from the redraw benchmark."""
    bench = os.path.join(build, "bench", "palvoran_redraw_bench")
    if not os.access(bench, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([bench, "--benchmark_filter=^BM_Redraw$", "--benchmark_repetitions=5",
                        "--benchmark_out=" + out.name, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        report = json.load(open(out.name))
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            return b["real_time"] * scale
    return None


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--program", help="the program to measure (default: the build's)")
    args = parser.parse_args()
    palvoran = args.program or os.path.join(args.build, "front", "palvoran")
    plain = os.path.join(args.build, "bench", "palvoran_plain_png")
    for program in (palvoran, plain):
        if not os.access(program, os.X_OK):
            sys.exit("no program at %s: build first" % program)

    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    with tempfile.TemporaryDirectory(dir=shm) as work:
        pixels = non_white_pixels(palvoran, work)
        commands = {
            "palvoran --render": [palvoran, "--render", os.path.join(work, "a.png")],
            "plain C + libpng": [plain, os.path.join(work, "b.png"), str(pixels)],
            "palvoran --version": [palvoran, "--version"],
        }
        names = list(commands)
        times = {name: [] for name in names}
        cpu = {name: [] for name in names}
        for name in names:  # warm the caches
            run_once(commands[name])
        for r in range(args.rounds):
            for name in (names if r % 2 == 0 else names[::-1]):
                wall, used = run_once(commands[name])
                times[name].append(wall)
                cpu[name].append(used)

    medians = {name: statistics.median(t) for name, t in times.items()}
    cpu_medians = {name: statistics.median(t) for name, t in cpu.items()}
    print("%d rounds, interleaved, in %s; the default picture has %d non-white pixels"
          % (args.rounds, shm or "the temporary directory", pixels))
    print("  %-20s %10s %10s" % ("median", "wall ms", "cpu ms"))
    for name in names:
        print("  %-20s %10.2f %10.2f" % (name, medians[name] * 1e3, cpu_medians[name] * 1e3))
    ratio = medians["palvoran --render"] / medians["plain C + libpng"]
    cpu_ratio = cpu_medians["palvoran --render"] / cpu_medians["plain C + libpng"]
    print("ratio --render / plain C: %.2f wall, %.2f processor time" % (ratio, cpu_ratio))
    redraw = redraw_seconds(args.build)
    if redraw is not None:
        # Against processor time, which the benchmark measures too.
        own = cpu_medians["palvoran --render"]
        print("redraw (BM_Redraw): %.2f ms, %.0f%% of --render's processor time; "
              "ratio without it: %.2f" % (redraw * 1e3, redraw / own * 100,
                                          (own - redraw) / cpu_medians["plain C + libpng"]))


if __name__ == "__main__":
    main()
