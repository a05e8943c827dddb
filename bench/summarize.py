#!/usr/bin/env python3
"""Summarise a kelrma_bench JSON run: median ns per call of every noise case
on both point sets (with the range over the repetitions), the ratios of ours
to stb_perlin and libnoise at each octave count, the ratios the noise targets
are stated in, and the textures.

    summarize.py run.json
"""
import json
import statistics
import sys
from collections import defaultdict

SETS = {"0": "random", "1": "raster"}
OCTAVES = [1, 2, 3, 4, 8, 16]

ORDER = (["GNoise1D", "GNoise2D", "GNoise3D", "VNoise3D"]
         + [f"Fbm1D<{n}>" for n in OCTAVES] + [f"Fbm2D<{n}>" for n in OCTAVES] + [f"Fbm3D<{n}>" for n in OCTAVES] + [f"Turbulence3D<{n}>" for n in OCTAVES]
         + ["StbPerlinNoise3"]
         + [f"StbPerlinFbm3<{n}>" for n in OCTAVES]
         + [f"StbPerlinTurbulence3<{n}>" for n in OCTAVES]
         + ["LibnoiseGradientCoherent3D"]
         + [f"LibnoisePerlin<{n}>" for n in OCTAVES] + [f"LibnoiseBillow<{n}>" for n in OCTAVES])

# (ours, theirs, target ratio, on random and on raster points).
TARGETS = [
    ("GNoise3D", "StbPerlinNoise3", 0.42, 0.95),
    ("Fbm3D<8>", "StbPerlinFbm3<8>", 0.45, 0.45),
]

# Ours against each comparison, per octave count.
PAIRS = [
    ("Fbm3D", "StbPerlinFbm3"), ("Fbm3D", "LibnoisePerlin"),
    ("Turbulence3D", "StbPerlinTurbulence3"), ("Turbulence3D", "LibnoiseBillow"),
]

TEXTURES = [
    ("BM_MarbleShader/turbulence:0", "MarbleShader, fBm"),
    ("BM_MarbleShader/turbulence:1", "MarbleShader, turbulence"),
    ("BM_Rock/turbulence:0", "Rock, fBm"),
    ("BM_Rock/turbulence:1", "Rock, turbulence"),
    ("BM_VeinPattern", "VeinPattern"),
    ("BM_VeinAlternateColorPattern", "VeinAlternateColorPattern"),
]


def ratio(med, ours, theirs, s):
    if (ours, s) in med and (theirs, s) in med:
        return f"{med[(ours, s)] / med[(theirs, s)]:.2f}"
    return "-"


def main(path):
    with open(path) as f:
        run = json.load(f)
    times = defaultdict(list)  # (case, set) -> ns per call of each repetition
    textures = defaultdict(list)  # texture case -> ns per call of each repetition
    for b in run["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if "per_call" not in b:
            if b["run_name"].startswith(("BM_Marble", "BM_Rock", "BM_Vein")):
                scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b.get("time_unit", "ns")]
                textures[b["run_name"]].append(b["real_time"] * scale)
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

    def cell(c, s):
        if (c, s) not in med:
            return "-"
        v = times[(c, s)]
        return f"{med[(c, s)]:.1f} ({min(v):.1f}-{max(v):.1f})"

    print("| case | random ns/call (range) | raster ns/call (range) |")
    print("|---|---:|---:|")
    for c in cases:
        print(f"| {c} | {cell(c, 'random')} | {cell(c, 'raster')} |")
    print()
    print("| ratio | octaves | random | raster |")
    print("|---|---:|---:|---:|")
    for ours, theirs in PAIRS:
        for n in OCTAVES:
            a, b = f"{ours}<{n}>", f"{theirs}<{n}>"
            print(f"| {ours} / {theirs} | {n} | {ratio(med, a, b, 'random')} | "
                  f"{ratio(med, a, b, 'raster')} |")
    print(f"| GNoise3D / StbPerlinNoise3 | - | {ratio(med, 'GNoise3D', 'StbPerlinNoise3', 'random')} | "
          f"{ratio(med, 'GNoise3D', 'StbPerlinNoise3', 'raster')} |")
    print(f"| GNoise3D / LibnoiseGradientCoherent3D | - | "
          f"{ratio(med, 'GNoise3D', 'LibnoiseGradientCoherent3D', 'random')} | "
          f"{ratio(med, 'GNoise3D', 'LibnoiseGradientCoherent3D', 'raster')} |")
    print()
    print("| target | random | raster | target (random, raster) |")
    print("|---|---:|---:|---:|")
    for ours, theirs, t_random, t_raster in TARGETS:
        print(f"| {ours} / {theirs} | {ratio(med, ours, theirs, 'random')} | "
              f"{ratio(med, ours, theirs, 'raster')} | <= {t_random:.2f}, <= {t_raster:.2f} |")
    if textures:
        print()
        print("| texture | ns/call (range) |")
        print("|---|---:|")
        for key, label in TEXTURES:
            if key in textures:
                v = textures[key]
                print(f"| {label} | {statistics.median(v):.0f} ({min(v):.0f}-{max(v):.0f}) |")
    reps = {len(v) for v in list(times.values()) + list(textures.values())}
    print()
    print(f"Medians of {'/'.join(map(str, sorted(reps)))} repetitions; "
          f"{run['context'].get('num_cpus')} CPUs at {run['context'].get('mhz_per_cpu')} MHz.")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
