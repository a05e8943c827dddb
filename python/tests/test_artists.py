"""What an artist's script leans on: glow of RGB and grey images and the
tool's alpha over, the tool's 8-bit encoding, colours written as the tool
writes them, the tool's defaults, and whole-number floats for integer
parameters."""

import os
import subprocess

import numpy as np
import pytest

import kelrmashaders as k
import exr
from reference import bits
from test_glow import SETTINGS, cpp_glow, scene

TOOL = os.environ.get("KELRMA_TOOL", "")
needs_tool = pytest.mark.skipif(not (TOOL and os.path.exists(TOOL)),
                                reason="the kelrma tool is not built (KELRMA_BUILD_TOOLS=OFF)")


def test_rgb_and_grey_images_keep_their_shape():
    rgba = scene(19, 26, seed=7)
    rgba[..., 3] = 1.0
    rgb = rgba[..., :3].copy()
    want = cpp_glow(rgba, SETTINGS[1])
    got = k.glow(rgb, *SETTINGS[1])
    assert got.shape == rgb.shape and got.dtype == np.float32
    assert np.array_equal(bits(got), bits(want[..., :3]))
    out = np.empty_like(rgb)
    assert k.glow(rgb, *SETTINGS[1], out=out) is out
    assert np.array_equal(bits(out), bits(want[..., :3]))

    grey = rgb[..., 1].copy()
    grey_rgba = np.repeat(grey[..., None], 4, axis=-1)
    grey_rgba[..., 3] = 1.0
    g = cpp_glow(grey_rgba, SETTINGS[1])
    luma = (g[..., 0] * np.float32(0.2126) + g[..., 1] * np.float32(0.7152) +
            g[..., 2] * np.float32(0.0722))
    got = k.glow(grey, *SETTINGS[1])
    assert got.shape == grey.shape
    assert np.array_equal(bits(got), bits(luma))
    assert not np.array_equal(got, grey)  # it glowed


@needs_tool
@pytest.mark.parametrize("settings", SETTINGS[:2])
def test_alpha_over_is_the_tools(tmp_path, settings):
    img = scene(23, 31, seed=8)
    rng = np.random.default_rng(9)
    img[..., 3] = rng.choice([0.0, 0.3, 1.0, 2.5], size=img.shape[:2]).astype(np.float32)
    src, dst = tmp_path / "in.exr", tmp_path / "out.exr"
    exr.write(str(src), img)
    t, s, i, hue, sat, hls, ri, rw, rl, rr = settings
    options = ["-t", t, "-s", s, "-i", i, "--hue", hue, "--saturation", sat,
               "--ring-intensity", ri, "--ring-width", rw, "--ray-length", rl,
               "--ray-regularity", rr]
    subprocess.run([TOOL, "glow", str(src), "-o", str(dst), "-q", "--alpha", "over"] +
                   [str(o) for o in options] + (["--hls"] if hls else []), check=True)
    want = exr.read(str(dst))
    got = k.glow(img, *settings, alpha="over")
    assert np.array_equal(bits(got), bits(want))
    # The colours are the library's either way; opaque stays exactly 1.
    assert np.array_equal(bits(got[..., :3]), bits(k.glow(img, *settings)[..., :3]))
    opaque = img[..., 3] == 1.0
    assert (got[..., 3][opaque] == 1.0).all()
    assert (got[..., 3] <= 1.0).all()
    # In place too.
    same = img.copy()
    assert k.glow(same, *settings, alpha="over", out=same) is same
    assert np.array_equal(bits(same), bits(want))


def test_default_threshold_leaves_a_texture_without_glow():
    tex = k.texture_image("marble", 40, 30)
    assert tex[..., :3].max() < 1.0
    assert np.array_equal(k.glow(tex)[..., :3], tex[..., :3])
    assert not np.array_equal(k.glow(tex, threshold=0.9)[..., :3], tex[..., :3])


def test_srgb8_inverts_the_tools_decoding():
    codes = np.arange(256)
    linear = np.stack([k.srgb_colour(f"#{c:02x}{c:02x}{c:02x}")[0] for c in codes])
    assert np.array_equal(k.srgb8(linear), codes)
    edge = np.array([np.nan, -1.0, 0.0, 1.0, 7.0, np.inf, -np.inf], np.float32)
    assert np.array_equal(k.srgb8(edge), [0, 0, 0, 255, 255, 255, 0])
    # The last channel of an RGBA image is alpha: scaled, not encoded.
    rgba = np.array([[[0.5, 0.5, 0.5, 0.5], [0.2, 0.0, 1.0, np.nan]]], np.float32)
    assert np.array_equal(k.srgb8(rgba), [[[188, 188, 188, 128], [124, 0, 255, 0]]])
    assert k.srgb8(rgba[..., :3]).shape == (1, 2, 3)


@needs_tool
def test_srgb8_writes_the_tools_png(tmp_path):
    imageio = pytest.importorskip("imageio", reason="reads the tool's PNG")
    exr_path, png_path = tmp_path / "t.exr", tmp_path / "t.png"
    for path in (exr_path, png_path):
        subprocess.run([TOOL, "texture", "rock", "-W", "37", "-H", "21", "-q", "-o", str(path)],
                       check=True)
    want = np.asarray(imageio.imread(str(png_path)))
    assert np.array_equal(k.srgb8(exr.read(str(exr_path))[..., :3]), want[..., :3])


def test_hex_colours_everywhere_a_colour_goes():
    x = np.random.default_rng(10).uniform(-3, 3, (50, 3)).astype(np.float32)
    hexes = ["#2e333b", "#8A9099", "#fdfcfa"]
    linear = [k.srgb_colour(h) for h in hexes]
    pairs = lambda cs: [(c, p) for c, p in zip(cs, (0.0, 0.4, 1.0))]  # noqa: E731
    assert np.array_equal(bits(k.marble(3, x, keys=pairs(hexes))),
                          bits(k.marble(3, x, keys=pairs(linear))))
    assert np.array_equal(bits(k.compute_ramp_color(x[:, 0], pairs(hexes))),
                          bits(k.compute_ramp_color(x[:, 0], pairs(linear))))
    assert np.array_equal(bits(k.rock(3, x, first=hexes[0], second=hexes[2])),
                          bits(k.rock(3, x, first=linear[0], second=linear[2])))
    assert np.array_equal(bits(k.mix_rgb(hexes[1], "#000000", 0.25)),
                          bits(k.mix_rgb(linear[1], (0, 0, 0), 0.25)))


def test_defaults_are_the_tools():
    # texture_image holds the tool's defaults (checked against the tool in
    # test_texture_image); the functions called bare give the same pixels.
    h, w = 9, 13
    for name, call in [("marble", lambda x, y, z: k.marble(3, x, y, z)),
                       ("rock", lambda x, y, z: k.rock(3, x, y, z)),
                       ("veins", lambda x, y, z: k.vein_pattern(3, 0, x, y, z)),
                       ("veins-alternate",
                        lambda x, y, z: k.vein_alternate_color_pattern(3, 0, x, y, z)),
                       ("fbm", lambda x, y, z: k.fbm(3, x, y, z)[..., None].repeat(3, -1)),
                       ("turbulence",
                        lambda x, y, z: k.turbulence(3, x, y, z)[..., None].repeat(3, -1))]:
        x0, y0, x1, y1 = k.TEXTURES[name][1]
        xs = (x0 + (np.arange(w) + 0.5) * (x1 - x0) / w).astype(np.float32)
        ys = (y1 - (np.arange(h) + 0.5) * (y1 - y0) / h).astype(np.float32)
        z = np.float32(k.TEXTURES[name][2])
        got = call(xs[None, :], ys[:, None], z)
        assert np.array_equal(bits(got), bits(k.texture_image(name, w, h)[..., :3])), name


def test_integer_parameters_take_whole_floats():
    x = np.random.default_rng(11).uniform(-3, 3, (60, 3)).astype(np.float32)
    for t in (0, 1):
        assert np.array_equal(bits(k.vein_pattern(3, 1, x, turbulence=float(t))),
                              bits(k.vein_pattern(3, 1, x, turbulence=t)))
        assert np.array_equal(bits(k.marble(3, x, turbulence=np.float64(t))),
                              bits(k.marble(3, x, turbulence=t)))
    flags = np.array([0.0, 1.0, 257.0])[:, None]
    assert np.array_equal(bits(k.vein_pattern(3.0, 2.0, x[:5], turbulence=flags)),
                          bits(k.vein_pattern(3, 2, x[:5], turbulence=flags.astype(int))))
    assert np.array_equal(bits(k.gnoise(2.0, x)), bits(k.gnoise(2, x)))
