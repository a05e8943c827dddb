"""kelrmashaders over dask arrays: the glow of images larger than one
machine's memory, and noise and textures over dask arrays of coordinates,
on any dask scheduler (threads, processes, a dask.distributed cluster).

``glow(image, ...)`` takes a dask array of shape (h, w, 4), (h, w, 3) or
(h, w) and returns a dask array of the same shape and chunks, equal bit for
bit to ``kelrmashaders.glow`` of the whole image: each block of the result
is one task that reads the block grown by the kernel's reach r = (n - 1) / 2
on each side (clipped to the image) and glows it with the whole image's
kernel. The noise functions and textures (``gnoise``, ``fbm``, ``marble``,
...) take dask arrays wherever kelrmashaders takes arrays and evaluate them
block by block (map_blocks); the result is a dask array.

Noise tables: each process fills its own at its first noise call (see
``kelrmashaders.texture_image``). So that every worker holds the same
tables, importing this module fills them, gradient noise first and then
value noise, before any glow; a local result equals a cluster's when this
process filled its tables in the same order.
"""

import functools
import inspect
import re

import dask
import dask.array as da
import numpy as np

from . import _kelrmashaders as _k
from ._glow import _ALPHAS, _check_image, _finish, _prepare

__all__ = ["glow", "vnoise", "normalize_vnoise", "gnoise", "normalize_gnoise", "fbm", "turbulence",
           "chessboard", "marble", "rock", "vein_pattern", "vein_alternate_color_pattern"]

_k.gnoise(3, 0.5, 0.5, 0.5)
_k.vnoise(3, 0.5, 0.5, 0.5)


@functools.lru_cache(maxsize=4)
def _kernel(width, height, settings):
    """The whole image's kernel, built once per process and image."""
    return _k._RegionGlow(width, height, *settings)


def _glow_block(piece, available, region, width, height, settings, alpha):
    a = np.asarray(piece)
    rgba, source_alpha = _prepare(a, alpha)
    glowed = _kernel(width, height, settings).region(rgba, available, region)
    # The region's place in the grown block, for the source it composites over.
    rows = slice(region[1] - available[1], region[3] - available[1])
    cols = slice(region[0] - available[0], region[2] - available[0])
    alpha_here = None if source_alpha is None else source_alpha[rows, cols]
    return np.ascontiguousarray(_finish(glowed, a[rows, cols], alpha_here))


def glow(image, threshold=1.0, size=0.2, intensity=0.2, hue=30.0, saturation=0.4, use_hls=0,
         ring_intensity=0.25, ring_width=0.5, ray_length=0.8, ray_regularity=0.5, *,
         alpha="library"):
    """kelrmashaders.glow of a dask array image, as a dask array of the same
    shape and chunks, equal to it bit for bit (the parameters and alpha=
    are kelrmashaders.glow's). An array of shape (frames, h, w, 4) or
    (frames, h, w, 3) is a sequence of frames, each glowed by itself. Each block is glowed from the pixels within
    the kernel's reach of it, so a task reads its block and a halo of r
    rows and columns on each side: chunks much larger than r keep the
    halo's share small. Refusals raise here, before anything is computed."""
    if alpha not in _ALPHAS:
        raise ValueError(f"alpha: expected one of {', '.join(map(repr, _ALPHAS))}, got {alpha!r}")
    if not isinstance(image, da.Array):
        image = da.from_array(np.asarray(image))
    settings = (threshold, size, intensity, hue, saturation, use_hls, ring_intensity, ring_width,
                ray_length, ray_regularity)
    if image.ndim == 4:
        # A sequence of frames, each glowed as the whole image it is.
        return da.stack([glow(frame, *settings, alpha=alpha) for frame in image])
    _check_image(image.shape, image.dtype)
    if image.ndim == 3:
        image = image.rechunk({2: -1})
    height, width = (int(s) for s in image.shape[:2])
    settings = tuple(float(v) if i != 5 else int(v) for i, v in enumerate(settings))
    out_shape = tuple(image.shape[2:])
    if width == 0 or height == 0:
        return image.astype(np.float32)
    reach = _kernel(width, height, settings).reach  # refusals raise here
    rows = np.cumsum((0,) + image.chunks[0])
    cols = np.cumsum((0,) + image.chunks[1])
    blocks = []
    for y0, y1 in zip(rows[:-1], rows[1:]):
        line = []
        for x0, x1 in zip(cols[:-1], cols[1:]):
            region = (int(x0), int(y0), int(x1), int(y1))
            available = (max(0, region[0] - reach), max(0, region[1] - reach),
                         min(width, region[2] + reach), min(height, region[3] + reach))
            piece = image[available[1]:available[3], available[0]:available[2]]
            task = dask.delayed(_glow_block, pure=True)(piece, available, region, width, height,
                                                        settings, alpha)
            line.append(da.from_delayed(task, (region[3] - region[1], region[2] - region[0]) +
                                        out_shape, np.float32))
        blocks.append(line)
    return da.concatenate([da.concatenate(line, axis=1) for line in blocks], axis=0)


def _parameters(f):
    # pybind11 puts the signature in the first line of the docstring.
    first = f.__doc__.splitlines()[0]
    inner = first[first.index("(") + 1:first.rindex(")")]
    return re.findall(r"(\w+): ", inner)


def _meta(ndim):
    # What a block gives, so that dask need not call the function to find out.
    return np.empty((0,) * ndim, np.float32)


def _apply(name, bound, lazy, *blocks):
    """The module's function `name` on one block of each lazy argument. By
    name, so that a task pickles as a reference to it."""
    return getattr(_k, name)(**dict(bound, **dict(zip(lazy, blocks))))


def _over_blocks(name, colour):
    f = getattr(_k, name)
    names = _parameters(f)

    def call(*args, **kwargs):
        if len(args) > len(names):
            raise TypeError(f"{name}() takes at most {len(names)} positional arguments")
        bound = dict(zip(names, args))
        for key in kwargs:
            if key in bound:
                raise TypeError(f"{name}() got multiple values for argument {key!r}")
        bound.update(kwargs)
        bound.setdefault("threads", 1)  # the blocks are the parallel work
        lazy = [n for n, v in bound.items() if isinstance(v, da.Array)]
        if not lazy:
            return f(**bound)
        points_form = ("x" in lazy and bound.get("y") is None and bound.get("z") is None)
        if points_form:
            if len(lazy) > 1:
                raise ValueError(f"{name}: with the points as one dask array x of shape "
                                 "(..., 3), the other arguments must be plain values or NumPy "
                                 "arrays")
            x = bound.pop("x")
            x = x.rechunk({x.ndim - 1: -1})
            block = functools.partial(_apply, name, bound, ["x"])
            if colour:
                return da.map_blocks(block, x, dtype=np.float32, meta=_meta(x.ndim))
            return da.map_blocks(block, x, dtype=np.float32, drop_axis=x.ndim - 1,
                                 meta=_meta(x.ndim - 1))
        arrays = da.broadcast_arrays(*(bound.pop(n) for n in lazy))
        block = functools.partial(_apply, name, bound, lazy)
        ndim = arrays[0].ndim
        if colour:
            return da.map_blocks(block, *arrays, dtype=np.float32, new_axis=ndim,
                                 chunks=arrays[0].chunks + ((3,),), meta=_meta(ndim + 1))
        return da.map_blocks(block, *arrays, dtype=np.float32, meta=_meta(ndim))

    call.__name__ = call.__qualname__ = name
    call.__doc__ = (f"{name} over dask arrays: kelrmashaders.{name} block by block (its "
                    "parameters; any of its array arguments may be dask arrays, which "
                    "broadcast together, or the points may come as one dask array x of shape "
                    "(..., 3), its last axis in one chunk). Blocks run with threads=1 unless "
                    "threads= is given.\n\n" + inspect.getdoc(f))
    return call


for _name in ("vnoise", "normalize_vnoise", "gnoise", "normalize_gnoise", "fbm", "turbulence"):
    globals()[_name] = _over_blocks(_name, colour=False)
for _name in ("chessboard", "marble", "rock", "vein_pattern", "vein_alternate_color_pattern"):
    globals()[_name] = _over_blocks(_name, colour=True)
del _name
