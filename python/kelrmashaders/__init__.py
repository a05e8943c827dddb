"""Procedural shading functions over NumPy arrays.

Every export of the KELRmaShaders library is here under a snake_case name,
taking NumPy arrays wherever the library takes a scalar: the arguments
broadcast like ufuncs and each element is exactly the scalar call's result.
``texture_image`` renders a texture into an image as ``kelrma texture`` does.
Reading and writing image files is left to your own libraries (imageio,
OpenImageIO, ...).
"""

from ._kelrmashaders import *  # noqa: F401,F403
from ._kelrmashaders import __version__  # noqa: F401
from ._texture_image import TEXTURES, srgb_colour, texture_image  # noqa: F401
__license__ = "BSD-3-Clause"
