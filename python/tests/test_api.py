"""The module's surface: every export is there under its name, documented,
and described by the stubs with the same parameters."""

import ast
import importlib.util
import inspect
import os
import re

import numpy as np
import pytest

import kelrmashaders as k

# The library's exports (less the second Glow overload, which the glow's
# keyword arguments cover) and their Python names.
EXPORTS = {
    "NORVANE_ZORB_INTERNAL_KELRmaShaders": "norvane_zorb_internal_kelrma_shaders",
    "Wood": "wood", "Mod": "mod", "Floor": "floor", "Step": "step", "Clamp": "clamp",
    "Lerp": "lerp", "MixFloat": "mix_float", "MixRGB": "mix_rgb", "Smoothstep1": "smoothstep1",
    "Smoothstep2": "smoothstep2", "Smoothpulse": "smoothpulse",
    "SmoothpulseTrain": "smoothpulse_train", "Fadeout": "fadeout", "Length": "length",
    "Normalize2": "normalize2", "Normalize3": "normalize3", "SplineFloat": "spline_float",
    "SplineUInt": "spline_uint", "SplineRGB": "spline_rgb", "HLStoRGB": "hls_to_rgb",
    "RGBtoHLS": "rgb_to_hls", "HSVtoRGB": "hsv_to_rgb", "RGBtoHSV": "rgb_to_hsv",
    "ComputeRampColor": "compute_ramp_color", "VNoise": "vnoise",
    "NormalizeVNoise": "normalize_vnoise", "GNoise": "gnoise",
    "NormalizeGNoise": "normalize_gnoise", "Fbm": "fbm", "Turbulence": "turbulence",
    "Chessboard": "chessboard", "MarbleShader": "marble", "Rock": "rock",
    "VeinPattern": "vein_pattern", "VeinAlternateColorPattern": "vein_alternate_color_pattern",
    "Glow": "glow",
}
HELPERS = ["texture_image", "srgb_colour", "srgb8"]
UNLISTED = {"wood", "norvane_zorb_internal_kelrma_shaders"}


def stub_functions():
    path = os.path.join(os.path.dirname(k.__file__), "__init__.pyi")
    tree = ast.parse(open(path).read())
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            a = node.args
            names = [x.arg for x in a.posonlyargs + a.args + a.kwonlyargs]
            found.setdefault(node.name, set()).update(names)
    return found


def signature_names(f):
    if inspect.isfunction(f):
        return set(inspect.signature(f).parameters)
    # pybind11 puts the signature in the first line of the docstring.
    first = f.__doc__.splitlines()[0]
    return set(re.findall(r"(\w+): ", first[first.index("(") + 1:]))


def test_every_export_is_there_documented_and_stubbed():
    stubs = stub_functions()
    exported = set(EXPORTS.values()) | set(HELPERS)
    for name in sorted(exported):
        f = getattr(k, name)
        doc = inspect.getdoc(f) or ""
        # More than the signature line: the contract.
        assert len(doc.splitlines()) >= 3 or len(doc) > 60, name
        assert name in stubs, f"{name} has no stub"
    for name in EXPORTS.values():
        if name == "wood":
            continue
        assert signature_names(getattr(k, name)) == stubs[name], name
    # And nothing public that the stubs leave out.
    public = {n for n in dir(k) if not n.startswith("_") and callable(getattr(k, n))}
    assert public - set(stubs) == set()
    # Everything offered is listed; wood and the marker are callable, not offered.
    assert public | {"TEXTURES"} == set(k.__all__) - {"__version__"}
    assert UNLISTED & (set(dir(k)) | set(k.__all__)) == set()
    scope = {}
    exec("from kelrmashaders import *", scope)
    assert UNLISTED & set(scope) == set() and "glow" in scope and "gnoise" in scope


def test_marker_and_wood():
    assert k.norvane_zorb_internal_kelrma_shaders() == 1
    assert k.wood(1.0, 2.0, 3.0, 4, "anything") == 0


def test_example_script_writes_its_image(tmp_path):
    imageio = pytest.importorskip("imageio", reason="the example writes PNGs with imageio")
    path = os.path.join(os.path.dirname(__file__), "..", "examples", "marble_glow.py")
    found = importlib.util.spec_from_file_location("marble_glow", path)
    example = importlib.util.module_from_spec(found)
    found.loader.exec_module(example)
    out = tmp_path / "m.png"
    example.main(str(out), width=96, height=64)
    picture = imageio.imread(str(out))
    assert picture.shape == (64, 96, 4)
    assert picture[..., :3].std() > 10  # marble and veins, not a flat fill


def test_readme_quick_start(tmp_path, monkeypatch):
    imageio = pytest.importorskip("imageio", reason="the quick start writes PNGs with imageio")
    readme = os.path.join(os.path.dirname(__file__), "..", "README.md")
    code = re.search(r"```python\n(.*?)```", open(readme).read(), re.S).group(1)
    assert len(code.strip().splitlines()) == 5
    monkeypatch.chdir(tmp_path)
    exec(compile(code, "quick.py", "exec"), {})
    plain, glowed = (np.asarray(imageio.imread(tmp_path / f)) for f in ("veins.png",
                                                                         "veins_glow.png"))
    assert plain.shape == glowed.shape == (512, 768, 4)
    assert (glowed[..., 3] == 255).all()
    # The glow spreads light around the veins: more bright pixels than before.
    assert (glowed[..., :3].mean(-1) > 200).sum() > 1.5 * (plain[..., :3].mean(-1) > 200).sum()
