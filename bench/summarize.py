#!/usr/bin/env python3
"""Summarise a kelrma_bench JSON run: median ns per call of every noise case
on both point sets, and the ratios the noise targets are stated in.

    summarize.py run.json
"""
import json
import statistics
import sys
from collections import defaultdict

SETS = {"0": "random", "1": "raster"}

ORDER = [
    "GNoise1D", "GNoise2D", "GNoise3D", "VNoise3D", "Fbm3D_8", "Turbulence3D_8",
    "StbPerlinNoise3", "StbPerlinFbm3_8",
    "LibnoiseGradientCoherent3D", "LibnoisePerlin<1>", "LibnoisePerlin<8>",
]

# (ours, theirs, target ratio) on the random points.
TARGETS = [
    ("GNoise3D", "StbPerlinNoise3", 0.55),
    ("GNoise3D", "LibnoiseGradientCoherent3D", 0.40),
    ("Fbm3D_8", "StbPerlinFbm3_8", 0.85),
]


def main(path):
    with open(path) as f:
        run = json.load(f)
    times = defaultdict(list)  # (case, set) -> ns per call of each repetition
    for b in run["benchmarks"]:
        if b.get("run_type") != "iteration" or "per_call" not in b:
            continue
        name, _, arg = b["run_name"].rpartition("/")
        if arg not in SETS:
            continue
        times[(name, SETS[arg])].append(b["per_call"] * 1e9)
    med = {k: statistics.median(v) for k, v in times.items()}
    # Cases in the order they are declared (random interleaving shuffles the
    # output), anything unknown after them.
    names = {k[0] for k in med}
    cases = [c for c in ORDER if c in names] + sorted(names - set(ORDER))

    print("| case | random ns/call | raster ns/call |")
    print("|---|---:|---:|")
    for c in cases:
        cells = [f"{med[(c, s)]:.1f}" if (c, s) in med else "-" for s in ("random", "raster")]
        print(f"| {c} | {cells[0]} | {cells[1]} |")
    print()
    print("| ratio | random | raster | target (random) |")
    print("|---|---:|---:|---:|")
    for ours, theirs, target in TARGETS:
        row = []
        for s in ("random", "raster"):
            if (ours, s) in med and (theirs, s) in med:
                row.append(f"{med[(ours, s)] / med[(theirs, s)]:.2f}")
            else:
                row.append("-")
        print(f"| {ours} / {theirs} | {row[0]} | {row[1]} | <= {target:.2f} |")
    reps = {len(v) for v in times.values()}
    print()
    print(f"Medians of {'/'.join(map(str, sorted(reps)))} repetitions; "
          f"{run['context'].get('num_cpus')} CPUs at {run['context'].get('mhz_per_cpu')} MHz.")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
