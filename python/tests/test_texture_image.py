"""texture_image against the preview tool: the same floats in every pixel."""

import io
import os
import pickle
import subprocess
import sys

import numpy as np
import pytest

import kelrmashaders as k
import exr
from reference import bits

TOOL = os.environ.get("KELRMA_TOOL", "")

# The library fills its noise tables at their first use, so the tables of a
# process depend on which noise ran first and whether a glow ran before. The
# tool renders one texture in a fresh process; so does this.
FRESH = """
import io, pickle, sys
import numpy as np
import kelrmashaders
name, width, height, params = pickle.load(sys.stdin.buffer)
buffer = io.BytesIO()
np.save(buffer, kelrmashaders.texture_image(name, width, height, **params))
sys.stdout.buffer.write(buffer.getvalue())
"""


def fresh_texture_image(name, width, height, params):
    done = subprocess.run([sys.executable, "-c", FRESH], check=True, capture_output=True,
                          input=pickle.dumps((name, width, height, params)))
    return np.load(io.BytesIO(done.stdout))

# (texture, the tool's options, the same as texture_image arguments)
CASES = [
    ("chessboard", [], {}),
    ("chessboard", ["--tile-width", "1.3", "--row-offset", "0.5", "--filter-width", "0.1",
                    "--tile", "#ff0000", "0.1,0.2,0.3", "#00ff00", "--joint", "0.5,0.5,0.5",
                    "--region", "-1,-1,2,1.5"],
     dict(tile_width=1.3, row_offset=0.5, filter_width=0.1,
          tile=["#ff0000", (0.1, 0.2, 0.3), "#00ff00"], joint=(0.5, 0.5, 0.5),
          region=(-1, -1, 2, 1.5))),
    ("marble", [], {}),
    ("marble", ["--turbulence", "0", "--octaves", "3.5", "--ramp", "#000000@0", "#ffffff@0.8",
                "-z", "1.7"],
     dict(turbulence=0, octaves=3.5, ramp=[("#000000", 0), ("#ffffff", 0.8)], z=1.7)),
    ("rock", ["--first", "1,0,0", "--feature-size", "3", "--region", "10,20,11,22"],
     dict(first=(1, 0, 0), feature_size=3, region=(10, 20, 11, 22))),
    ("veins", [], {}),
    ("veins", ["--direction", "y", "--turbulence", "1", "--warp", "2.5", "-d", "2"],
     dict(direction="y", turbulence=1, warp=2.5, dimension=2)),
    ("veins-alternate", [], {}),
    ("veins-alternate", ["--vein", "#ff0000@0.5", "0,0,1@-1", "#00ff00@0.2", "--background",
                         "#202020", "--direction", "z"],
     dict(vein=[("#ff0000", 0.5), ((0, 0, 1), -1), ("#00ff00", 0.2)], background="#202020",
          direction="z")),
    ("vnoise", ["-d", "2"], dict(dimension=2)),
    ("gnoise", [], {}),
    ("fbm", ["--gain", "0.7", "--lacunarity", "2.3"], dict(gain=0.7, lacunarity=2.3)),
    ("turbulence", ["-d", "1", "--region", "0,0,30,2"], dict(dimension=1, region=(0, 0, 30, 2))),
]


@pytest.mark.skipif(not (TOOL and os.path.exists(TOOL)),
                    reason="the kelrma tool is not built (KELRMA_BUILD_TOOLS=OFF)")
@pytest.mark.parametrize("name,options,params", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_same_pixels_as_the_tool(tmp_path, name, options, params):
    width, height = 41, 29  # odd, unequal sides catch a swapped or halved axis
    path = tmp_path / "t.exr"
    subprocess.run([TOOL, "texture", name, "-W", str(width), "-H", str(height), "-q", "-o",
                    str(path)] + options, check=True)
    want = exr.read(str(path))
    got = fresh_texture_image(name, width, height, params)
    assert got.shape == want.shape == (height, width, 4)
    assert np.array_equal(bits(got), bits(want))
    assert np.unique(got[..., 0]).size > 3  # a picture, not a flat colour


def test_threads_do_not_change_the_image():
    one = k.texture_image("rock", 200, 150, threads=1)
    assert np.array_equal(bits(k.texture_image("rock", 200, 150)), bits(one))


def test_names_and_zero_size():
    assert np.array_equal(k.texture_image("veins_alternate", 5, 4),
                          k.texture_image("veins-alternate", 5, 4))
    assert k.texture_image("gnoise", 0, 7).shape == (7, 0, 4)
    assert sorted(k.TEXTURES) == sorted(["chessboard", "marble", "rock", "veins",
                                         "veins-alternate", "vnoise", "gnoise", "fbm",
                                         "turbulence"])
