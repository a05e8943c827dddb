"""How arguments are taken: NumPy's conversions and broadcasting, the points
and colour forms, and a clear exception for every kind of bad input."""

import numpy as np
import pytest

import kelrmashaders as k
from reference import bits

RAMP = [((0, 0, 0), 0.0), ((1, 1, 1), 1.0)]


def test_other_dtypes_and_layouts_give_the_float32_result():
    rng = np.random.default_rng(3)
    base = rng.uniform(-20, 20, (40, 30, 3))
    want = k.gnoise(3, base.astype(np.float32))
    # float64 (rounded as NumPy rounds), Fortran order, strided views, lists.
    assert np.array_equal(bits(k.gnoise(3, base)), bits(want))
    assert np.array_equal(bits(k.gnoise(3, np.asfortranarray(base))), bits(want))
    wide = np.zeros((80, 90, 3), dtype=np.float32)
    wide[::2, ::3] = base
    view = wide[::2, ::3]
    assert not view.flags.c_contiguous
    assert np.array_equal(bits(k.gnoise(3, view)), bits(want))
    assert np.array_equal(bits(k.gnoise(3, base.tolist())), bits(want))
    # Separate coordinates equal the points form, also as transposed views.
    t = base.transpose(2, 0, 1)
    assert np.array_equal(bits(k.gnoise(3, t[0], t[1], t[2])), bits(want))
    # Integer and bool inputs are numbers too.
    ints = np.arange(-5, 5)
    assert np.array_equal(bits(k.smoothstep2(ints)), bits(k.smoothstep2(ints.astype(np.float32))))
    assert np.array_equal(k.step(0.5, np.array([True, False])), [1.0, 0.0])
    # An integer parameter takes any integer dtype.
    assert np.array_equal(bits(k.gnoise(np.int8(2), base)), bits(k.gnoise(2, base)))


def test_broadcasting_and_result_shapes():
    x = np.linspace(0, 4, 7, dtype=np.float32)
    y = np.linspace(0, 3, 5, dtype=np.float32)[:, None]
    g = k.gnoise(2, x, y, 0.0)
    assert g.shape == (5, 7) and g.dtype == np.float32 and g.flags.c_contiguous
    assert np.array_equal(bits(g[3, 4:5]), bits(k.gnoise(2, x[4:5], y[3], 0.0)))
    # Dimension broadcasts like any other argument.
    d = k.gnoise(np.array([1, 2, 3])[:, None], x, 0.7, 0.3)
    assert d.shape == (3, 7)
    assert k.marble(3, np.zeros((2, 4, 3)), turbulence=0, octaves=3, lacunarity=2, gain=0.5,
                    feature_size=5, keys=RAMP).shape == (2, 4, 3)
    assert k.mix_rgb([[1, 0, 0]] * 4, (0, 0, 1), [[0.0], [0.5]]).shape == (2, 4, 3)
    assert k.normalize2(np.ones((6, 2))).shape == (6, 2)
    assert k.gnoise(3, np.zeros((0, 3))).shape == (0,)
    # Scalars in, NumPy scalars out; Floor gives integers.
    assert isinstance(k.gnoise(3, 0.5, 0.25, 0.125), np.float32)
    assert k.floor(-1.5) == -2 and k.floor(np.zeros(3)).dtype == np.int32
    assert k.hsv_to_rgb(0, 0, 0.25).shape == (3,)


def test_scalar_results_match_one_element_arrays():
    a = k.fbm(3, 1.25, -2.5, 7.75, 5, 2, 0.5)
    b = k.fbm(3, np.array([[1.25, -2.5, 7.75]], dtype=np.float32), octaves=5, lacunarity=2,
              gain=0.5)
    assert np.float32(a).view(np.uint32) == b.view(np.uint32)[0]


def test_hue_the_model_leaves_undefined_gives_nan():
    out = k.hsv_to_rgb([-10.0, 120.0, 361.0, np.nan], 1.0, 1.0)
    assert np.isnan(out[[0, 2, 3]]).all()
    assert np.array_equal(out[1], [0, 1, 0])


BAD = [
    # Shapes: ValueError naming the expected shape.
    (lambda: k.gnoise(3, np.zeros((4, 2))), ValueError, r"\(\.\.\., 3\)"),
    (lambda: k.gnoise(3, np.zeros(4), np.zeros(5), 0.0), ValueError, "broadcast"),
    (lambda: k.gnoise(3, np.zeros(4), np.zeros(4)), ValueError, "y and z"),
    (lambda: k.mix_rgb((1, 0), (0, 0, 1), 0.5), ValueError, r"\(\.\.\., 3\)"),
    (lambda: k.normalize2(np.zeros((3, 3))), ValueError, r"\(\.\.\., 2\)"),
    (lambda: k.spline_float(0.5, np.zeros((2, 4))), ValueError, r"1-D"),
    (lambda: k.spline_uint(0.5, 7), ValueError, r"1-D"),
    (lambda: k.spline_rgb(0.5, np.zeros((5, 4))), ValueError, r"\(n, 3\)"),
    (lambda: k.glow(np.zeros((8, 8, 5), np.float32)), ValueError, r"\(height, width, 4\)"),
    (lambda: k.glow(np.zeros(8, np.float32)), ValueError, r"\(height, width\)"),
    (lambda: k.glow(np.zeros((8, 8, 3)), out=np.zeros((8, 8, 4), np.float32)), ValueError,
     r"\(8, 8, 3\)"),
    (lambda: k.glow(np.zeros((8, 8, 4)), alpha="under"), ValueError, "alpha"),
    (lambda: k.glow(np.zeros((8, 8, 4), np.float32), out=np.zeros((8, 9, 4), np.float32)),
     ValueError, r"\(8, 8, 4\)"),
    (lambda: k.glow(np.zeros((8, 8, 4)), out=np.zeros((8, 8, 4), np.float32)[:, ::-1]),
     ValueError, "contiguous"),
    # Dtypes that do not convert: TypeError.
    (lambda: k.gnoise(3, ["a", "b", "c"]), TypeError, "real numbers"),
    (lambda: k.gnoise(3, object(), 0, 0), TypeError, "x"),
    (lambda: k.gnoise(2.5, 0, 0, 0), TypeError, "whole numbers"),
    (lambda: k.vein_pattern(3, 0, 0, 0, 0, turbulence=[1.0, np.nan]), TypeError, "whole"),
    (lambda: k.marble(3, 0, 0, 0, turbulence=1e30), TypeError, "whole"),
    (lambda: k.marble(3, 0, 0, 0, keys=[("#12345", 0)]), ValueError, "#rrggbb"),
    (lambda: k.rock(3, 0, 0, 0, first="red"), ValueError, "#rrggbb"),
    (lambda: k.gnoise(3, np.zeros(3, complex), 0, 0), TypeError, "complex"),
    (lambda: k.mod(None, 1.0), TypeError, "a"),
    (lambda: k.glow(np.full((4, 4, 4), "x")), TypeError, "real numbers"),
    (lambda: k.glow(np.zeros((4, 4, 4)), out=np.zeros((4, 4, 4))), TypeError, "float32"),
    (lambda: k.glow(np.zeros((4, 4, 4)), progress=3), TypeError, "callable"),
    (lambda: k.spline_uint(0.5, np.zeros(5)), TypeError, "float64"),
    (lambda: k.gnoise(3, 0, 0, 0, threads=1.5), TypeError, "threads"),
    (lambda: k.gnoise(3, 0, 0, 0, threads=np.array([1, 2])), TypeError, "threads"),
    (lambda: k.gnoise(3, np.zeros(3), 0, 0, threads=np.array([2])), TypeError, "threads"),
    (lambda: k.gnoise(3, 0, 0, 0, threads="2"), TypeError, "threads"),
    # Records and sizes.
    (lambda: k.compute_ramp_color(0.5, [((0, 0, 0), 0.1 * i) for i in range(6)]), ValueError,
     "at most 5"),
    (lambda: k.marble(3, 0, 0, 0, 1, 4, 2, 0.5, 5, [((0, 0, 0), 0)] * 6), ValueError, "at most 5"),
    (lambda: k.vein_alternate_color_pattern(3, 0, 0, 0, 0, 0, 1, 3, 2, 0.5, 5, (1, 1, 1),
                                            [((0, 0, 0), 0.3)] * 5), ValueError, "at most 4"),
    (lambda: k.compute_ramp_color(0.5, [((0, 0, 0),)]), ValueError, "pair"),
    (lambda: k.chessboard(0, 0, 9, 9, 1, 1, 0, 0, (0, 0, 0), [(1, 1, 1)] * 5), ValueError,
     "one to four"),
    (lambda: k.gnoise(3, 0, 0, 0, threads=-1), ValueError, "threads"),
    (lambda: k.gnoise(3, 0, 0, 0, threads=2**63), ValueError, "threads"),
    (lambda: k.gnoise(3, np.zeros(3), 0, 0, threads=np.uint64(2**64 - 1)), ValueError, "threads"),
    (lambda: k.gnoise(3, 0, 0, 0, threads=-2**70), ValueError, "threads"),
    (lambda: k.texture_image("marble", -1, 8), ValueError, "width"),
    (lambda: k.texture_image("rock", 8, -3), ValueError, "height"),
    (lambda: k.texture_image("marble", 8, 8, ramp=[("#000000", 0.1 * i) for i in range(6)]),
     ValueError, "at most 5"),
    (lambda: k.texture_image("wood", 8, 8), ValueError, "unknown texture"),
    (lambda: k.texture_image("marble", 8, 8, octave=3), TypeError, "octave"),
]


@pytest.mark.parametrize("call,error,message", BAD, ids=range(len(BAD)))
def test_bad_input_raises(call, error, message):
    with pytest.raises(error, match=message):
        call()


def test_not_a_number_elements_are_not_bad_input():
    out = k.gnoise(3, np.full((4, 3), np.nan))
    assert np.array_equal(out, np.zeros(4, np.float32))
    assert np.array_equal(k.normalize_vnoise(2, [np.nan, np.inf], 0.0, 0.0), [0.5, 0.5])


def test_threads_takes_any_integer_scalar():
    x = np.random.default_rng(5).uniform(-9, 9, (40000, 3)).astype(np.float32)
    want = bits(k.gnoise(3, x, threads=1))
    for t in (np.uint64(3), np.int8(2), np.array(4), True, 0, None):
        assert np.array_equal(bits(k.gnoise(3, x, threads=t)), want), t


def test_read_only_knots_are_only_read():
    x = np.linspace(-1, 1, 9, dtype=np.float32)
    for f, knots in ((k.spline_float, np.array([0.0, 1.0, -2.0, 4.0, 0.5], np.float32)),
                     (k.spline_uint, np.array([0, 40, 255, 7, 90], np.uint8)),
                     (k.spline_rgb, np.arange(15, dtype=np.float32).reshape(5, 3))):
        want = f(x, knots)
        locked = knots.copy()
        locked.setflags(write=False)
        from_bytes = np.frombuffer(knots.tobytes(), knots.dtype).reshape(knots.shape)
        for ro in (locked, from_bytes):
            assert np.array_equal(bits(f(x, ro)), bits(want))


@pytest.mark.parametrize("count", [0, 1, 3])
def test_too_few_knots_give_black(count):
    # Fewer than four knots: zero, including no knots at all (no data pointer).
    x = np.linspace(-1, 1, 5, dtype=np.float32)
    assert not k.spline_float(x, np.ones(count, np.float32)).any()
    assert not k.spline_uint(x, np.ones(count, np.uint8)).any()
    assert not k.spline_rgb(x, np.ones((count, 3), np.float32)).any()
