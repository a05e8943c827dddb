"""Procedural shading functions over NumPy arrays.

Every export of the KELRmaShaders library is here under a snake_case name,
taking NumPy arrays wherever the library takes a scalar: the arguments
broadcast like ufuncs and each element is exactly the scalar call's result.
``texture_image`` renders a texture into an image as ``kelrma texture`` does,
``glow`` filters RGBA, RGB and grey images, and ``srgb8`` encodes linear
results for 8-bit image files. Reading and writing image files is left to
your own libraries (imageio, OpenImageIO, ...).
"""

from . import _kelrmashaders
from ._kelrmashaders import *  # noqa: F401,F403
from ._kelrmashaders import __version__  # noqa: F401
from ._kelrmashaders import norvane_zorb_internal_kelrma_shaders, wood  # noqa: F401
from ._glow import glow  # noqa: F401
from ._texture_image import TEXTURES, srgb8, srgb_colour, texture_image  # noqa: F401

__license__ = "BSD-3-Clause"

# wood (which does nothing) and the marker export stay callable for callers
# that mirror the library's exports one for one, but are not offered by
# `import *` or tab completion.
_UNLISTED = {"wood", "norvane_zorb_internal_kelrma_shaders"}

__all__ = sorted(
    {n for n in dir(_kelrmashaders) if not n.startswith("_")} - _UNLISTED
    | {"glow", "srgb8", "srgb_colour", "texture_image", "TEXTURES", "__version__"})


def __dir__():
    return sorted(set(__all__) | {"__doc__", "__file__", "__name__", "__package__", "__path__",
                                  "__spec__"})
