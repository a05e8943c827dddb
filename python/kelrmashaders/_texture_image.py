"""texture_image: a texture rendered into an array as ``kelrma texture`` does.

The names, parameters and defaults are the preview tool's (its option names
with dashes as underscores), and so is the mapping of pixels to points, so
``texture_image("marble", 512, 512, octaves=4)`` holds the same floats as
``kelrma texture marble --octaves 4 -o marble.exr``.
"""

import numpy as np

from . import _kelrmashaders as _k

__all__ = ["TEXTURES", "texture_image", "srgb_colour", "srgb8"]


def _srgb_decode(e):
    if not e > 0.0:
        return 0.0
    if e >= 1.0:
        return 1.0
    return e / 12.92 if e <= 0.04045 else ((e + 0.055) / 1.055) ** 2.4


# The tool's 8-bit encoding: a value takes the code whose decoded value is
# nearest, by search against the midpoints between neighbouring codes'
# decoded values, so that encoding is the exact inverse of decoding.
_DECODED = np.array([_srgb_decode(i / 255.0) for i in range(256)], dtype=np.float32)
_MIDPOINTS = (0.5 * (_DECODED[:-1].astype(np.float64) + _DECODED[1:])).astype(np.float32)


def srgb8(image):
    """Linear light to 8-bit codes for an image file, as the kelrma tool
    writes PNGs: a uint8 array of the input's shape. Colour values take the
    sRGB code whose decoded value is nearest; 0 and below (and not-a-number)
    give 0, 1 and above 255. An image of shape (height, width, 4) has its
    last channel taken as alpha, which is not sRGB: it is scaled to 0..255
    and rounded (the same clamps). (height, width, 3) and (height, width)
    images are all colour."""
    v = np.asarray(image, dtype=np.float32)
    codes = np.searchsorted(_MIDPOINTS, v, side="right")
    codes = np.where(v > 0, codes, 0)  # not-a-number sorts last: 0 as well
    codes = np.where(v >= 1, 255, codes).astype(np.uint8)
    if v.ndim == 3 and v.shape[2] == 4:
        a = v[..., 3]
        a = np.minimum(np.where(a > 0, a, np.float32(0)), np.float32(1))  # NaN: 0
        codes[..., 3] = (a * np.float32(255.0) + np.float32(0.5)).astype(np.uint8)
    return codes


def srgb_colour(colour):
    """A colour as the tool reads one: "#rrggbb" is 8-bit sRGB, decoded to
    linear light; a 3-sequence is taken as linear r, g, b. Returns a float32
    array of shape (3,)."""
    if isinstance(colour, str):
        text = colour
        if len(text) != 7 or text[0] != "#":
            raise ValueError(f"colour {text!r} is not #rrggbb or a 3-sequence")
        try:
            codes = [int(text[i : i + 2], 16) for i in (1, 3, 5)]
        except ValueError:
            raise ValueError(f"colour {text!r} is not #rrggbb") from None
        return np.array([_srgb_decode(c / 255.0) for c in codes], dtype=np.float32)
    c = np.asarray(colour, dtype=np.float32)
    if c.shape != (3,):
        raise ValueError(f"colour: expected #rrggbb or a 3-sequence, got shape {c.shape}")
    return c


def _keys(keys, name):
    out = []
    for k in keys:
        try:
            colour, value = k
        except (TypeError, ValueError):
            raise ValueError(f"{name}: expected (colour, value) pairs, got {k!r}") from None
        out.append((srgb_colour(colour), float(value)))
    return out


def _direction(d):
    axes = {"x": 0, "y": 1, "z": 2}
    if isinstance(d, str):
        if d not in axes:
            raise ValueError(f"direction {d!r} is not x, y, z or an integer")
        return axes[d]
    return int(d)


_FRACTAL = ("dimension", "octaves", "lacunarity", "gain")
_VEINS = _FRACTAL + ("direction", "turbulence", "warp", "feature_size")
_RAMP_MARBLE = [("#2e333b", 0), ("#8a9099", 0.1), ("#cfcdc8", 0.35), ("#ecebe7", 0.7),
                ("#fdfcfa", 1)]
_RAMP_VEINS = [("#efe7d8", 0), ("#e2d6c1", 0.6), ("#b38d62", 0.86), ("#6b452a", 0.96),
               ("#3d2716", 1)]


def _fractal(p):
    return dict(dimension=p["dimension"], octaves=p["octaves"], lacunarity=p["lacunarity"],
                gain=p["gain"])


def _chessboard(x, y, z, p, threads):
    tiles = [srgb_colour(c) for c in p["tile"]]
    if not 1 <= len(tiles) <= 4:
        raise ValueError(f"tile: give one to four colours, got {len(tiles)}")
    return _k.chessboard(x, y, p["tile_width"], p["tile_height"], p["joint_width"],
                         p["joint_height"], p["row_offset"], p["filter_width"],
                         srgb_colour(p["joint"]), tiles, threads=threads)


def _marble(x, y, z, p, threads):
    return _k.marble(x=x, y=y, z=z, turbulence=p["turbulence"], feature_size=p["feature_size"],
                     keys=_keys(p["ramp"], "ramp"), threads=threads, **_fractal(p))


def _rock(x, y, z, p, threads):
    return _k.rock(x=x, y=y, z=z, turbulence=p["turbulence"], feature_size=p["feature_size"],
                   first=srgb_colour(p["first"]), second=srgb_colour(p["second"]),
                   threads=threads, **_fractal(p))


def _vein_args(p):
    return dict(direction=_direction(p["direction"]), turbulence=p["turbulence"], warp=p["warp"],
                feature_size=p["feature_size"], **_fractal(p))


def _veins(x, y, z, p, threads):
    return _k.vein_pattern(x=x, y=y, z=z, keys=_keys(p["ramp"], "ramp"), threads=threads,
                           **_vein_args(p))


def _veins_alternate(x, y, z, p, threads):
    veins = _keys(p["vein"], "vein")
    if not 1 <= len(veins) <= 4:
        raise ValueError(f"vein: give one to four (colour, half_width) pairs, got {len(veins)}")
    return _k.vein_alternate_color_pattern(x=x, y=y, z=z, background=srgb_colour(p["background"]),
                                           veins=veins, threads=threads, **_vein_args(p))


def _grey(f):
    def render(x, y, z, p, threads):
        v = f(x, y, z, p, threads)
        return np.repeat(v[..., np.newaxis], 3, axis=-1)
    return render


# name: (render, region, z, defaults). The tool's defaults, texture by texture.
TEXTURES = {
    "chessboard": (_chessboard, (0.0, 0.0, 1.0, 1.0), 0.0, dict(
        tile_width=0.9, tile_height=0.9, joint_width=0.1, joint_height=0.1, row_offset=0.0,
        filter_width=0.0, joint="#16181c", tile=["#ece6da", "#3b4352"])),
    "marble": (_marble, (0.0, 0.0, 5.0, 5.0), 0.3, dict(
        dimension=3, octaves=5.0, lacunarity=2.0, gain=0.5, turbulence=1, feature_size=5.0,
        ramp=_RAMP_MARBLE)),
    "rock": (_rock, (0.0, 0.0, 6.0, 6.0), 0.3, dict(
        dimension=3, octaves=8.0, lacunarity=2.0, gain=0.5, turbulence=1, feature_size=5.0,
        first="#4a443d", second="#b9b1a4")),
    "veins": (_veins, (0.0, 0.0, 6.0, 6.0), 0.3, dict(
        dimension=3, octaves=3.0, lacunarity=2.0, gain=0.5, direction="x", turbulence=0,
        warp=1.0, feature_size=5.0, ramp=_RAMP_VEINS)),
    "veins-alternate": (_veins_alternate, (0.0, 0.0, 8.0, 8.0), 0.3, dict(
        dimension=3, octaves=3.0, lacunarity=2.0, gain=0.5, direction="x", turbulence=0,
        warp=0.8, feature_size=5.0, background="#efe8da",
        vein=[("#a8342a", 0.3), ("#2f5f9e", 0.3), ("#3a8a55", 0.3), ("#d19a22", 0.3)])),
    "vnoise": (_grey(lambda x, y, z, p, t: _k.normalize_vnoise(p["dimension"], x, y, z,
                                                                threads=t)),
               (0.0, 0.0, 8.0, 8.0), 0.3, dict(dimension=3)),
    "gnoise": (_grey(lambda x, y, z, p, t: _k.normalize_gnoise(p["dimension"], x, y, z,
                                                                threads=t)),
               (0.0, 0.0, 8.0, 8.0), 0.3, dict(dimension=3)),
    "fbm": (_grey(lambda x, y, z, p, t: _k.fbm(x=x, y=y, z=z, threads=t, **_fractal(p))),
            (0.0, 0.0, 4.0, 4.0), 0.3, dict(dimension=3, octaves=6.0, lacunarity=2.0, gain=0.5)),
    "turbulence": (_grey(lambda x, y, z, p, t: _k.turbulence(x=x, y=y, z=z, threads=t,
                                                             **_fractal(p))),
                   (0.0, 0.0, 4.0, 4.0), 0.3,
                   dict(dimension=3, octaves=6.0, lacunarity=2.0, gain=0.5)),
}


def texture_image(name, width, height, region=None, z=None, *, threads=None, **params):
    """Renders texture `name` into a float32 array of shape (height, width, 4).

    The names, parameters and defaults are ``kelrma texture``'s (option names
    with dashes as underscores: ``feature_size=``, ``ramp=[(colour, position),
    ...]``, ``tile=[colour, ...]``, ``vein=[(colour, half_width), ...]``);
    colours are "#rrggbb" (sRGB, decoded to linear) or linear 3-sequences.
    region is (x0, y0, x1, y1) with y up: pixel centres map linearly onto it,
    the top row at y1, at depth z (the texture's own default region and z
    when left out). Alpha is 1. The pixels are the tool's flat render's
    (``--sphere`` is not offered here), whatever the thread count.

    The library fills each noise table at its first use, from one generator
    that the first glow reseeds, so the pixels equal the tool's when this
    process's tables were filled as the tool's are: by the first noise call
    of the process, before any glow (and for "vnoise", with value noise the
    first noise called).
    """
    key = name.replace("_", "-") if isinstance(name, str) else name
    if key not in TEXTURES:
        raise ValueError(f"unknown texture {name!r}; known: {', '.join(TEXTURES)}")
    render, default_region, default_z, defaults = TEXTURES[key]
    unknown = sorted(set(params) - set(defaults))
    if unknown:
        raise TypeError(f"{key} takes no parameter {unknown[0]!r}; it takes: "
                        f"{', '.join(sorted(defaults))}")
    for label, v in (("width", width), ("height", height)):
        if not isinstance(v, (int, np.integer)) or isinstance(v, bool):
            raise TypeError(f"{label}: expected an integer, got {type(v).__name__}")
        if v < 0:
            raise ValueError(f"{label}: expected 0 or more, got {v}")
    x0, y0, x1, y1 = (float(v) for v in (default_region if region is None else region))
    if x0 == x1 or y0 == y1:
        raise ValueError(f"region {(x0, y0, x1, y1)} is empty")
    p = dict(defaults, **params)
    # In double as the tool does, then rounded to float once.
    px = np.arange(width, dtype=np.float64)
    py = np.arange(height, dtype=np.float64)
    xs = (x0 + (px + 0.5) * (x1 - x0) / width).astype(np.float32)
    ys = (y1 - (py + 0.5) * (y1 - y0) / height).astype(np.float32)
    zz = np.float32(default_z if z is None else z)
    rgb = render(xs[np.newaxis, :], ys[:, np.newaxis], zz, p, threads)
    rgb = np.broadcast_to(rgb, (height, width, 3))
    image = np.ones((height, width, 4), dtype=np.float32)
    image[..., :3] = rgb
    return image
