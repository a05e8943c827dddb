"""Every array function against the scalar export, element by element, bit for
bit, over a few thousand broadcast elements that include not-a-number,
infinities and huge values."""

import ctypes
import re

import numpy as np
import pytest

import kelrmashaders as k
from reference import C, PF, RGB, bits, cursors, rgb, triple

SPECIAL = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 1e30, -1e30, 3.4e38, 2.0**31,
                    -(2.0**31), 2.0**24 + 2, 1e-40, 1.0, 0.5, -1.0, 360.0],
                   dtype=np.float32)

# The broadcast shape, and the shapes the arguments take in turn: every
# argument but the first is broadcast along some axis.
SHAPE = (6, 5, 100)
PATTERNS = [(6, 5, 100), (5, 100), (6, 1, 100), (1, 5, 1), (100,), (6, 5, 1), (1, 1, 100)]


def floats(lo, hi):
    def make(rng, shape):
        v = rng.uniform(lo, hi, shape).astype(np.float32)
        mask = rng.random(shape) < 0.1
        v[mask] = rng.choice(SPECIAL, int(mask.sum()))
        return v
    return make


def ints(*values):
    return lambda rng, shape: rng.choice(np.array(values, dtype=np.int64), shape).astype(np.int32)


def colours(rng, shape):
    return floats(-0.5, 1.5)(rng, shape + (3,))


ANY = floats(-10, 10)
UNIT = floats(-0.25, 1.25)
HUE = floats(-400, 800)
COORD = floats(-300, 300)
DIM = ints(0, 1, 2, 3, 4, -1)
OCTAVES = floats(0, 9)
LACUNARITY = floats(0.5, 3)
GAIN = floats(-1.5, 1.5)
SIZE = floats(-0.5, 3)

KNOTS = np.array([0.3, -1.0, 2.5, 0.0, 1e30, 4.0, -0.5], dtype=np.float32)
BYTE_KNOTS = np.array([0, 255, 17, 200, 3, 90], dtype=np.uint8)
RGB_KNOTS = np.array([[0, 1, 0.5], [1, 0, 0.25], [0.2, 0.4, 0.6], [2, -1, 0], [0.9, 0.9, 0.1]],
                     dtype=np.float32)
# Unsorted, with a disabled key in the middle.
RAMP = [((1.0, 0.0, 0.0), 0.6), ((0.0, 1.0, 0.0), -1.0), ((0.0, 0.0, 1.0), 0.1),
        ((1.0, 1.0, 1.0), 0.95)]
TILES = [(0.9, 0.8, 0.7), (0.1, 0.2, 0.3), (0.5, 0.0, 0.5)]
VEINS = [((0.7, 0.2, 0.1), 0.3), ((0.1, 0.3, 0.7), 0.5), ((0.0, 0.6, 0.2), -1.0)]

_ramp5 = cursors(RAMP, 5)
_ramp_array = (type(_ramp5[0]) * 5)(*_ramp5)
_tile_records = [rgb(c) for c in TILES] + [RGB(0, 0, 0)]
_vein4 = cursors(VEINS, 4)
_knots = (ctypes.c_float * len(KNOTS))(*KNOTS.tolist())
_byte_knots = (ctypes.c_ubyte * len(BYTE_KNOTS))(*BYTE_KNOTS.tolist())
_rgb_knots = (RGB * len(RGB_KNOTS))(*(rgb(c) for c in RGB_KNOTS))


def _out3(f):
    def call(*a):
        o = [ctypes.c_float(np.nan) for _ in range(3)]
        f(*a, *(ctypes.byref(v) for v in o))
        return tuple(v.value for v in o)
    return call


def _normalize(f):
    def call(*a):
        o = [ctypes.c_float(v) for v in a]
        f(*(ctypes.byref(v) for v in o))
        return tuple(v.value for v in o)
    return call


def _ramp_pairs(cs):
    out = []
    for c in cs:
        out += [c.color, c.position]
    return out


def _chessboard(u, v, tw, th, jw, jh, ro, fw, joint):
    refs = [ctypes.c_float(x) for x in (u, v, tw, th, jw, jh, ro, fw)]
    t = _tile_records
    return triple(C["Chessboard"](*(ctypes.byref(r) for r in refs), rgb(joint), t[0], 0.0, t[1],
                                  0.0, t[2], 0.0, t[3], -1.0))


def _marble(d, x, y, z, tu, o, la, g, fs):
    t = ctypes.c_ubyte(tu)
    return triple(C["MarbleShader"](d, x, y, z, ctypes.byref(t), o, la, g, fs,
                                    *_ramp_pairs(_ramp5)))


# name: (argument generators, fixed keyword arguments, reference). An
# argument made by `colours` has a trailing axis of 3.
CASES = {
    "mod": ([ANY, floats(-4, 4)], {}, C["Mod"]),
    "floor": ([floats(-3e9, 3e9)], {}, C["Floor"]),
    "step": ([ANY, ANY], {}, C["Step"]),
    "clamp": ([ANY, floats(-5, 0), floats(0, 5)], {}, C["Clamp"]),
    "lerp": ([UNIT, ANY, ANY], {}, C["Lerp"]),
    "mix_float": ([ANY, ANY, UNIT], {}, C["MixFloat"]),
    "mix_rgb": ([colours, colours, UNIT], {},
                lambda a, b, t: triple(C["MixRGB"](rgb(a), rgb(b), t))),
    "smoothstep1": ([floats(-1, 1), floats(-1, 2), floats(-1.5, 2.5)], {}, C["Smoothstep1"]),
    "smoothstep2": ([floats(-2, 3)], {}, C["Smoothstep2"]),
    "smoothpulse": ([UNIT] * 5, {}, C["Smoothpulse"]),
    "smoothpulse_train": ([UNIT] * 4 + [floats(-2, 2), ANY], {}, C["SmoothpulseTrain"]),
    "fadeout": ([ANY, ANY, ANY, floats(-6, 6)], {}, C["Fadeout"]),
    "length": ([ANY, ANY, ANY], {}, C["Length"]),
    "normalize2": ([ANY, ANY], {}, _normalize(C["Normalize2"])),
    "normalize3": ([ANY, ANY, ANY], {}, _normalize(C["Normalize3"])),
    "spline_float": ([floats(-1.5, 1.5)], {"knots": KNOTS},
                     lambda x: C["SplineFloat"](x, len(KNOTS), _knots)),
    "spline_uint": ([floats(-1.5, 1.5)], {"knots": BYTE_KNOTS},
                    lambda x: C["SplineUInt"](x, len(BYTE_KNOTS), _byte_knots)),
    "spline_rgb": ([floats(-1.5, 1.5)], {"knots": RGB_KNOTS},
                   lambda x: triple(C["SplineRGB"](x, len(RGB_KNOTS), _rgb_knots))),
    "hls_to_rgb": ([HUE, UNIT, UNIT], {}, _out3(C["HLStoRGB"])),
    "rgb_to_hls": ([UNIT, UNIT, UNIT], {}, _out3(C["RGBtoHLS"])),
    # Mostly hues the model defines, some it leaves unwritten.
    "hsv_to_rgb": ([floats(-40, 400), UNIT, UNIT], {}, _out3(C["HSVtoRGB"])),
    "rgb_to_hsv": ([UNIT, UNIT, UNIT], {}, _out3(C["RGBtoHSV"])),
    "compute_ramp_color": ([UNIT], {"keys": RAMP},
                           lambda p: triple(C["ComputeRampColor"](p, _ramp_array))),
    "vnoise": ([DIM, COORD, COORD, COORD], {}, C["VNoise"]),
    "normalize_vnoise": ([DIM, COORD, COORD, COORD], {}, C["NormalizeVNoise"]),
    "gnoise": ([DIM, COORD, COORD, COORD], {}, C["GNoise"]),
    "normalize_gnoise": ([DIM, COORD, COORD, COORD], {}, C["NormalizeGNoise"]),
    "fbm": ([DIM, COORD, COORD, COORD, OCTAVES, LACUNARITY, GAIN], {}, C["Fbm"]),
    "turbulence": ([DIM, COORD, COORD, COORD, OCTAVES, LACUNARITY, GAIN], {}, C["Turbulence"]),
    "chessboard": ([floats(-3, 3), floats(-3, 3), SIZE, SIZE, floats(-0.2, 1), floats(-0.2, 1),
                    floats(-1, 1), floats(-0.1, 0.7), colours], {"tiles": TILES}, _chessboard),
    "marble": ([DIM, COORD, COORD, COORD, ints(0, 1, 2, 255), OCTAVES, LACUNARITY, GAIN,
                floats(-1, 7)], {"keys": RAMP}, _marble),
    "rock": ([DIM, COORD, COORD, COORD, ints(0, 1, 128), OCTAVES, LACUNARITY, GAIN,
              floats(-1, 7), colours, colours], {},
             lambda d, x, y, z, t, o, la, g, fs, a, b: triple(
                 C["Rock"](d, x, y, z, t, o, la, g, fs, rgb(a), rgb(b)))),
    "vein_pattern": ([DIM, ints(0, 1, 2, 3, -1), COORD, COORD, COORD, ints(0, 1, 2, 257, -255),
                      floats(-3, 3), OCTAVES, LACUNARITY, GAIN, floats(-1, 7)], {"keys": RAMP},
                     lambda d, di, x, y, z, t, w, o, la, g, fs: triple(C["VeinPattern"](
                         d, di, x, y, z, t, w, o, la, g, fs, *_ramp_pairs(_ramp5)))),
    "vein_alternate_color_pattern": (
        [DIM, ints(0, 1, 2, 3, -1), COORD, COORD, COORD, ints(0, 1, 2, 257), floats(-3, 3),
         OCTAVES, LACUNARITY, GAIN, floats(-1, 7), colours], {"veins": VEINS},
        lambda d, di, x, y, z, t, w, o, la, g, fs, bg: triple(C["VeinAlternateColorPattern"](
            d, di, x, y, z, t, w, o, la, g, fs, rgb(bg), 0.0, *_ramp_pairs(_vein4)))),
}


def make_args(name, seed):
    gens = CASES[name][0]
    rng = np.random.default_rng(seed)
    args = []
    for i, g in enumerate(gens):
        shape = PATTERNS[i % len(PATTERNS)]
        args.append(g(rng, shape))
    return args


def reference(name, args):
    gens, _, ref = CASES[name]
    is_colour = [g is colours for g in gens]
    full = [np.broadcast_to(a, SHAPE + (3,) if c else SHAPE) for a, c in zip(args, is_colour)]
    rows = []
    for index in np.ndindex(SHAPE):
        element = []
        for a, c in zip(full, is_colour):
            v = a[index]
            element.append(v if c else (int(v) if v.dtype.kind == "i" else float(v)))
        rows.append(ref(*element))
    return np.array(rows).reshape(SHAPE + np.shape(rows[0]))


# A colour channel's -0.0 comes back as the classic exports give it (rock's
# first colour at t = 0, the chessboard's joint colour).
@pytest.mark.parametrize("name", ["chessboard", "rock"])
def test_a_negative_zero_channel_keeps_its_sign(name):
    pts = np.array([[56.77, 196.1, 241.5], [-3.5, 0.25, 7.0]], np.float32)
    if name == "rock":
        first, second = (0.62, -0.0, 1.12), (0.69, -0.45, 0.85)
        got = k.rock(2, pts, turbulence=1, octaves=0.0, feature_size=0.1, first=first,
                     second=second)
        want = [triple(C["Rock"](2, *map(float, p), 1, 0.0, 2.0, 0.5, 0.1, rgb(first),
                                 rgb(second))) for p in pts]
    else:
        joint = (0.5, -0.0, 0.25)
        got = k.chessboard(pts[:, 0], pts[:, 1], 0.0, 0.0, 0.1, 0.1, 0.0, 0.0, joint, TILES)
        want = [_chessboard(float(p[0]), float(p[1]), 0.0, 0.0, 0.1, 0.1, 0.0, 0.0, joint)
                for p in pts]
    assert np.array_equal(bits(got), bits(np.array(want, np.float32)))


@pytest.mark.parametrize("name", sorted(CASES))
def test_array_equals_scalar_export(name):
    args = make_args(name, seed=sum(map(ord, name)))
    got = getattr(k, name)(*args, **CASES[name][1])
    want = reference(name, args)
    assert got.shape == want.shape
    want = want.astype(got.dtype)
    mismatch = np.flatnonzero(bits(got) != bits(want))
    assert mismatch.size == 0, f"{mismatch.size} elements differ, first at {mismatch[0]}"


# The large calls that do run on several threads.
THREADED = {
    "gnoise": lambda x, **t: k.gnoise(3, x, **t),
    "fbm": lambda x, **t: k.fbm(3, x, octaves=6.5, lacunarity=2.0, gain=0.5, **t),
    "turbulence": lambda x, **t: k.turbulence(2, x, octaves=4, lacunarity=1.9, gain=0.6, **t),
    "marble": lambda x, **t: k.marble(3, x, turbulence=1, octaves=4, lacunarity=2, gain=0.5,
                                      feature_size=5, keys=RAMP, **t),
    "hsv_to_rgb": lambda x, **t: k.hsv_to_rgb(x * 100, **t),
}


@pytest.mark.parametrize("name", sorted(THREADED))
def test_thread_count_changes_no_bit(name):
    rng = np.random.default_rng(7)
    x = rng.uniform(-50, 50, (300, 400, 3)).astype(np.float32)
    x.reshape(-1)[::97] = np.nan
    f = THREADED[name]
    one = f(x, threads=1)
    for threads in (None, 0, 3, 64):
        assert np.array_equal(bits(f(x, threads=threads)), bits(one))
    # And the single-thread result is the scalar export's, on a sample.
    flat_x = x.reshape(-1, 3)
    flat = one.reshape(flat_x.shape[0], -1)
    for i in range(0, flat_x.shape[0], 4999):
        assert np.array_equal(bits(f(flat_x[i], threads=1).reshape(-1)), bits(flat[i]))


def test_large_parallel_call_matches_scalar_export_everywhere():
    rng = np.random.default_rng(11)
    pts = rng.uniform(-100, 100, (50_000, 3)).astype(np.float32)
    got = k.gnoise(3, pts)
    want = np.array([C["GNoise"](3, *map(float, p)) for p in pts], dtype=np.float32)
    assert np.array_equal(bits(got), bits(want))


PLAIN = [n for n, (gens, fixed, _) in CASES.items() if colours not in gens]


@pytest.mark.parametrize("name", PLAIN)
def test_plain_numbers_give_the_array_result(name):
    # Python floats and ints take a shorter road than arrays: same bits.
    args = make_args(name, seed=5)
    fixed = CASES[name][1]
    f = getattr(k, name)
    full = np.broadcast_arrays(*args)
    want = f(*args, **fixed)
    for index in list(np.ndindex(SHAPE))[::37]:
        plain = [int(a[index]) if a.dtype.kind == "i" else float(a[index]) for a in full]
        got = f(*plain, **fixed)
        assert np.array_equal(bits(np.asarray(got)), bits(want[index])), (index, plain)


def test_plain_integers_convert_as_numpy_does():
    for v in (2**40 + 1, -(2**31) - 3, 16777217, True):
        assert bits(np.asarray(k.mod(v, 7.0))) == bits(k.mod(np.array(v), 7.0))
    # An integer parameter wraps to 32 bits as NumPy's cast does.
    assert k.gnoise(2**32 + 3, 0.3, 0.6, 0.9) == k.gnoise(np.int64(2**32 + 3), 0.3, 0.6, 0.9)


# Calls whose parameters are one value each hand whole runs of points to the
# array library; the points' layouts take different roads there.
POINT_CALLS = [n for n, (gens, _, _) in CASES.items() if COORD in gens or n == "chessboard"]
FRACTALS = [(3, 8.0, 2.0, 0.5), (2, 2.5, 1.9, 0.6), (1, 0.3, 2.0, 0.5), (3, 1031.0, 2.0, 0.5),
            (3, np.nan, 2.0, 0.5), (3, 4.0, 2.0, 0.0), (3, 4.0, 2.0, -0.5), (0, 4.0, 2.0, 0.5),
            (4, 3.0, 2.0, 0.5), (3, 7.0, -1.5, 1.25), (3, 0.0, 2.0, 0.5)]


def one_value_args(name, seed):
    """The points over SHAPE, every other argument one value."""
    gens = CASES[name][0]
    rng = np.random.default_rng(seed)
    points = [i for i, g in enumerate(gens) if g is COORD] or [0, 1]
    args = [g(rng, SHAPE) if i in points else g(rng, ()) for i, g in enumerate(gens)]
    return args, points


def layouts(args, points):
    """The same call with its points in several layouts: separate arrays,
    one (..., 3) array, a strided view, unaligned data, a broadcast axis."""
    yield "separate", args
    if len(points) == 3:
        stacked = np.stack([args[i] for i in points], axis=-1)
        yield "interleaved", (args[:points[0]], stacked, args[points[-1] + 1:])
        wide = np.zeros(SHAPE + (6,), np.float32)
        wide[..., ::2] = stacked
        yield "strided", (args[:points[0]], wide[..., ::2], args[points[-1] + 1:])
    raw = np.zeros(args[points[0]].nbytes + 1, np.uint8)
    unaligned = np.ndarray(SHAPE, np.float32, raw, offset=1)
    unaligned[...] = args[points[0]]
    a = list(args)
    a[points[0]] = unaligned
    yield "unaligned", a
    a = list(args)
    a[points[-1]] = args[points[-1]][:1, :1, :1]  # broadcast along every axis
    yield "broadcast", a


def call(name, form):
    f, fixed = getattr(k, name), CASES[name][1]
    if isinstance(form, tuple):  # (before, points, after): the points as x
        before, stacked, after = form
        names = {"x": stacked}
        rest = [p for p in inspect_params(f) if p not in ("x", "y", "z")][len(before):]
        names.update(dict(zip(rest, after)))
        return f(*before, **names, **fixed)
    return f(*form, **fixed)


def inspect_params(f):
    first = f.__doc__.splitlines()[0]
    return re.findall(r"(\w+): ", first[first.index("(") + 1:])


def check_same(name, got, want):
    assert got.shape == want.shape
    mismatch = np.flatnonzero(bits(got) != bits(want.astype(got.dtype)))
    assert mismatch.size == 0, f"{name}: {mismatch.size} differ, first at {mismatch[0]}"


@pytest.mark.parametrize("name", POINT_CALLS)
@pytest.mark.parametrize("seed", [1, 2])
def test_one_value_parameters_through_the_array_library(name, seed):
    args, points = one_value_args(name, seed * 1000 + sum(map(ord, name)))
    for label, form in layouts(args, points):
        if label == "broadcast":
            want = reference(name, form)
        elif label == "separate":
            want = reference(name, args)
        check_same(f"{name} {label}", call(name, form), want)


@pytest.mark.parametrize("name", ["fbm", "turbulence", "marble", "vein_pattern"])
@pytest.mark.parametrize("fractal", FRACTALS, ids=str)
def test_fractal_parameters_through_the_array_library(name, fractal):
    args, points = one_value_args(name, 9)
    d, o, la, g = fractal
    args[0] = np.int32(d)
    first_octave = points[-1] + (2 if name == "marble" else 1 if name in ("fbm", "turbulence")
                                 else 3)
    args[first_octave:first_octave + 3] = [np.float32(o), np.float32(la), np.float32(g)]
    check_same(name, call(name, args), reference(name, args))


@pytest.mark.parametrize("name", POINT_CALLS)
def test_no_points_with_empty_broadcast_parameters(name):
    # Every argument an empty view broadcast from one value: nothing to read.
    args, _ = one_value_args(name, 3)
    empty = []
    for a in args:
        a = np.asarray(a)
        if a.shape == SHAPE:  # a point coordinate
            a = a.reshape(-1)[0]
        colour = a.shape == (3,)
        empty.append(np.broadcast_to(a, (0, 4, 3) if colour else (0, 4)))
    got = call(name, empty)
    assert got.shape[:2] == (0, 4)
