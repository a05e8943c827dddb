"""glow: the library's glow filter over RGBA, RGB and grey images."""

import numpy as np

from . import _kelrmashaders as _k

__all__ = ["glow"]

# The library shows a pixel's glow coverage a only through its alpha,
# source alpha * (1 - a) + 1. A source alpha of 2^23 makes that
# 2^23 * (1 - a) + 1, which keeps (1 - a) to within 2^-24 however small it
# is; alpha="over" then puts the real alpha back as sa * (1 - a) + a,
# clamped to 1, as `kelrma glow --alpha over` does.
_COVERAGE_PROBE = np.float32(8388608.0)  # 2^23

# Rec. 709 luminance weights, for the glow of a grey image.
_LUMA = (np.float32(0.2126), np.float32(0.7152), np.float32(0.0722))

_ALPHAS = ("library", "over")


def _check_image(shape, dtype):
    if dtype.kind not in "biuf":
        raise TypeError(f"image: expected real numbers, got an array of dtype {dtype}")
    if not (len(shape) == 2 or (len(shape) == 3 and shape[2] in (3, 4))):
        raise ValueError("image: expected shape (height, width, 4), (height, width, 3) or "
                         f"(height, width), got {tuple(shape)}")


def _image(image):
    a = np.asarray(image)
    _check_image(a.shape, a.dtype)
    return a


def _check_out(out, shape):
    if out is None:
        return
    if not isinstance(out, np.ndarray):
        raise TypeError(f"out: expected a float32 array of shape {shape}")
    if out.dtype != np.float32:
        raise TypeError(f"out: expected dtype float32, got {out.dtype}")
    if out.shape != shape:
        raise ValueError(f"out: expected shape {shape}, got {out.shape}")
    if not out.flags.c_contiguous:
        raise ValueError("out: must be C-contiguous")
    if not out.flags.writeable:
        raise ValueError("out: is read-only")


def glow(image, threshold=1.0, size=0.2, intensity=0.2, hue=30.0, saturation=0.4, use_hls=0,
         ring_intensity=0.25, ring_width=0.5, ray_length=0.8, ray_regularity=0.5, *, out=None,
         progress=None, alpha="library", threads=None, method="exact"):
    """Adds a glare glow with star rays and a spectral halo ring around every
    bright pixel of a float image and composites it over the image.

    image: (height, width, 4) RGBA, (height, width, 3) RGB (read with alpha
    1) or (height, width) grey (read as r = g = b, alpha 1), in linear light
    with 1.0 as full. The result has the image's shape: a new float32 array,
    or out= (a C-contiguous float32 array of that shape, which may be the
    image itself) filled and returned. A grey image's result is the
    luminance 0.2126 r + 0.7152 g + 0.0722 b of the glowed colours (the glow
    has a hue). Inputs are only read: read-only arrays are fine, and an out=
    sharing memory with the image gets the glow of the image as it was.

    threshold: a pixel whose red, green or blue is >= threshold is a glow
    source. With the default 1.0, an image whose values all lie in [0, 1)
    (a texture, an 8-bit picture decoded) has no source and comes back
    unchanged in colour: lower the threshold, or make the parts that should
    glow brighter than 1. size: the kernel's side as a fraction of the
    smaller image side. intensity: glow weight G = pow(float(10 *
    intensity), 1.2). hue (degrees) and saturation of the glow colour.
    use_hls: non-zero for HLS colours with over-bright glow clamped per
    channel, zero for HSV colours with over-bright glow scaled down by its
    largest channel. ring_intensity: ring weight ring_intensity * G.
    ring_width: spread of the ring. ray_length: the glow reaches 1 + n *
    ray_length / 2 times farther along a full-strength ray. ray_regularity:
    0 gives 128 rays of random brightness, 1 a regular four-armed star. The
    defaults are the kelrma tool's.

    alpha (RGBA images): "library" (the default) is the filter's own:
    source alpha * (1 - a) + 1 for the glow coverage a of the pixel, so an
    opaque pixel gets 2 - a and a pixel without glow its alpha plus 1 (an
    8-bit writer clamps that to opaque). "over" composites the glow over the
    image as `kelrma glow --alpha over` does: source alpha * (1 - a) + a,
    clamped to 1, so opaque stays exactly 1 and transparent parts stay
    transparent where nothing glows. Red, green and blue are the same
    either way.

    threads: None or 0 glows images of 16384 pixels or more on every core,
    1 on the calling thread, N on N threads (bands of rows sharing one
    kernel); the result is the one-thread glow's, bit for bit, whatever the
    count.

    method: "exact" (the default) is the exact glow. "fft" is a fast
    preview: the same composition with the accumulation done as one
    convolution by Fourier transforms, in about a second whatever the size;
    it is not bit-exact (within a relative 5e-4 of the exact glow's
    channels at sizes up to 1) and may differ between processors.

    progress: a callable receiving the percentage done (a float), or True
    for a report on stderr: a bar redrawn in place on a terminal, otherwise
    a line per tenth of the work ("glow:  10.0%"), as the tool prints. An
    exception raised by the callable stops the glow and propagates. Ctrl-C
    during the glow (on the main thread, where Python handles signals)
    stops the filter at its next poll and raises KeyboardInterrupt; out=
    then holds what the filter wrote up to there. A call the library
    refuses raises instead of returning an unwritten array: ValueError for
    a size that is not a number or makes the kernel side below 1,
    MemoryError when the image (above 357913941 pixels) or its buffers are
    beyond the library's limits. The GIL is released while the filter
    runs; progress and Ctrl-C are handled on the calling thread, one report
    stream however many threads glow, and Ctrl-C stops every thread within
    a row of its work. Glows on several Python threads at once each get
    only their own progress calls.
    """
    if alpha not in _ALPHAS:
        raise ValueError(f"alpha: expected one of {', '.join(map(repr, _ALPHAS))}, got {alpha!r}")
    a = _image(image)
    settings = (threshold, size, intensity, hue, saturation, use_hls, ring_intensity, ring_width,
                ray_length, ray_regularity)
    _check_out(out, a.shape)
    options = dict(progress=progress, threads=threads, method=method)
    if a.ndim == 3 and a.shape[2] == 4 and alpha == "library":
        return _k._glow_rgba(a, *settings, out=out, **options)
    rgba, source_alpha = _prepare(a, alpha)
    # rgba is this call's own copy: the glow runs in place on it.
    _k._glow_rgba(rgba, *settings, out=rgba, **options)
    result = _finish(rgba, a, source_alpha)
    if out is None:
        return np.ascontiguousarray(result)
    out[...] = result
    return out


def _prepare(a, alpha):
    """The (h, w, 4) float32 image the library glows for image a, and the
    source alpha to composite over (alpha="over"), or None."""
    h, w = a.shape[:2]
    rgba = np.empty((h, w, 4), np.float32)
    if a.ndim == 2:
        rgba[..., :3] = a[..., np.newaxis]
    else:
        rgba[..., :3] = a[..., :3]
    source_alpha = None
    if a.ndim == 3 and a.shape[2] == 4:
        if alpha == "over":
            source_alpha = a[..., 3].astype(np.float32)
            rgba[..., 3] = _COVERAGE_PROBE
        else:
            rgba[..., 3] = a[..., 3]
    else:
        rgba[..., 3] = 1.0
    return rgba, source_alpha


def _finish(rgba, a, source_alpha):
    """The glowed rgba in the shape of image a (alpha composited over the
    source alpha when that is given)."""
    if a.ndim == 2:
        r, g, b = rgba[..., 0], rgba[..., 1], rgba[..., 2]
        return r * _LUMA[0] + g * _LUMA[1] + b * _LUMA[2]
    if a.shape[2] == 3:
        return rgba[..., :3]
    if source_alpha is not None:
        keep = (rgba[..., 3] - np.float32(1.0)) / _COVERAGE_PROBE  # 1 - a
        rgba[..., 3] = np.minimum(source_alpha * keep + (np.float32(1.0) - keep), np.float32(1.0))
    return rgba
