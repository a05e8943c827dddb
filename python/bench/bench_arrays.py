"""Array calls (through the array library) against a C++ loop of one
classic call per point and against a Python loop of scalar calls: 4 M
random points through gnoise and fbm.

    PYTHONPATH=build/ci/python python3 python/bench/bench_arrays.py \\
        --loop build/ci/python/kelrma_py_loop --pin 9

--pin runs the single-thread figures (the C++ loop, threads=1, the Python
loop) on that core, the C++ loop and the array call taking turns; the all-cores figure then runs on every core the process
was allowed at the start. Prints a Markdown table of medians.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

import numpy as np

import kelrmashaders as k


def median_ns(f, n, repeats):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        times.append((time.perf_counter() - t0) * 1e9 / n)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--loop", required=True, help="the kelrma_py_loop program")
    ap.add_argument("--points", type=int, default=4_000_000)
    ap.add_argument("--python-points", type=int, default=100_000,
                    help="points for the (slow) Python loop")
    ap.add_argument("--octaves", type=float, default=8.0)
    ap.add_argument("--repeats", type=int, default=5)
    ap.add_argument("--pin", type=int, help="core for the single-thread figures")
    a = ap.parse_args()

    rng = np.random.default_rng(2024)
    pts = rng.uniform(-100.0, 100.0, (a.points, 3)).astype(np.float32)
    allowed = os.sched_getaffinity(0)
    # The tables are filled once per process; not part of any figure.
    k.gnoise(3, 0.5, 0.5, 0.5)

    calls = {
        "gnoise": lambda p, **t: k.gnoise(3, p, **t),
        "fbm": lambda p, **t: k.fbm(3, p, octaves=a.octaves, lacunarity=2.0, gain=0.5, **t),
    }
    scalar = {
        "gnoise": lambda x, y, z: k.gnoise(3, x, y, z),
        "fbm": lambda x, y, z: k.fbm(3, x, y, z, a.octaves, 2.0, 0.5),
    }
    few = pts[: a.python_points].tolist()
    if a.pin is not None:
        os.sched_setaffinity(0, {a.pin})
    # The C++ loop and the array call take turns, so that a change in the
    # machine's load falls on both alike.
    cpp_runs = {name: [] for name in calls}
    array_runs = {name: [] for name in calls}
    with tempfile.NamedTemporaryFile(suffix=".f32") as f:
        pts.tofile(f.name)
        for _ in range(a.repeats):
            out = subprocess.run([a.loop, f.name, str(a.octaves), "1"], check=True,
                                 capture_output=True, text=True).stdout
            for line in out.splitlines():
                name, value = line.split()
                if name in cpp_runs:
                    cpp_runs[name].append(float(value))
            for name in calls:
                array_runs[name].append(
                    median_ns(lambda: calls[name](pts, threads=1), a.points, 1))
    rows = {}
    for name in calls:
        loop = median_ns(lambda: [scalar[name](*p) for p in few], len(few), max(3, a.repeats // 2))
        rows[name] = [statistics.median(cpp_runs[name]), statistics.median(array_runs[name]),
                      loop]
    os.sched_setaffinity(0, allowed)
    cores = len(allowed)
    for name in calls:
        rows[name].append(median_ns(lambda: calls[name](pts), a.points, a.repeats))

    where = f"core {a.pin}" if a.pin is not None else "unpinned"
    print(f"{a.points} random float32 points (..., 3), octaves {a.octaves:g}, "
          f"medians of {a.repeats}; single-thread figures on {where}, all-cores on {cores} cores")
    print()
    print("| function | C++ loop ns/pt | array, 1 thread ns/pt | ratio to C++ | "
          f"array, {cores} cores ns/pt | Python loop of scalar calls ns/pt |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, (c, one, loop, every) in rows.items():
        print(f"| {name} | {c:.1f} | {one:.1f} | {one / c:.2f} | {every:.1f} | {loop:.0f} |")


if __name__ == "__main__":
    main()
