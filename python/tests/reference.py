"""The library's exports called one element at a time through ctypes: the
scalar calls the module's array loops must reproduce bit for bit. The
library is the one the module itself loaded.

The module's noise comes from the array library, which keeps noise tables of
its own, each filled from its own generator at its first use; the classic
library's are filled the same way. Both fill theirs here, in the same order
(gradient, then value) and before any glow can reseed a generator, so that
the two hold the same tables for the whole session."""

import ctypes
import os

import numpy as np

import kelrmashaders

F = ctypes.c_float
I = ctypes.c_int
PF = ctypes.POINTER(ctypes.c_float)


class RGB(ctypes.Structure):
    _fields_ = [("r", F), ("g", F), ("b", F)]


class Cursor(ctypes.Structure):
    _fields_ = [("color", RGB), ("position", F)]


class GlowColor(ctypes.Structure):
    _fields_ = [("r", F), ("g", F), ("b", F), ("a", F)]


PROGRESS = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_double)
INTERRUPT = ctypes.CFUNCTYPE(ctypes.c_int)


def library_path():
    """The shared library mapped into this process by the module."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if "libKELRmaShaders.so" in os.path.basename(path):
                return path
    raise RuntimeError("libKELRmaShaders is not mapped")


lib = ctypes.CDLL(library_path())

_SIGNATURES = {
    "Mod": ("_Z3Modff", [F, F], F),
    "Floor": ("_Z5Floorf", [F], I),
    "Step": ("_Z4Stepff", [F, F], F),
    "Clamp": ("_Z5Clampfff", [F, F, F], F),
    "Lerp": ("_Z4Lerpfff", [F, F, F], F),
    "MixFloat": ("_Z8MixFloatfff", [F, F, F], F),
    "MixRGB": ("_Z6MixRGB9Text3DRGBS_f", [RGB, RGB, F], RGB),
    "Smoothstep1": ("_Z11Smoothstep1fff", [F, F, F], F),
    "Smoothstep2": ("_Z11Smoothstep2f", [F], F),
    "Smoothpulse": ("_Z11Smoothpulsefffff", [F] * 5, F),
    "SmoothpulseTrain": ("_Z16SmoothpulseTrainffffff", [F] * 6, F),
    "Fadeout": ("_Z7Fadeoutffff", [F] * 4, F),
    "Length": ("_Z6Lengthfff", [F] * 3, F),
    "Normalize2": ("_Z10Normalize2PfS_", [PF, PF], None),
    "Normalize3": ("_Z10Normalize3PfS_S_", [PF, PF, PF], None),
    "SplineFloat": ("_Z11SplineFloatfiPf", [F, I, PF], F),
    "SplineUInt": ("_Z10SplineUIntfiPh", [F, I, ctypes.POINTER(ctypes.c_ubyte)], F),
    "SplineRGB": ("_Z9SplineRGBfiP9Text3DRGB", [F, I, ctypes.POINTER(RGB)], RGB),
    "HLStoRGB": ("_Z8HLStoRGBfffRfS_S_", [F, F, F, PF, PF, PF], None),
    "RGBtoHLS": ("_Z8RGBtoHLSfffRfS_S_", [F, F, F, PF, PF, PF], None),
    "HSVtoRGB": ("_Z8HSVtoRGBfffRfS_S_", [F, F, F, PF, PF, PF], None),
    "RGBtoHSV": ("_Z8RGBtoHSVfffRfS_S_", [F, F, F, PF, PF, PF], None),
    "ComputeRampColor": ("_Z16ComputeRampColorfPK11ColorCursor", [F, ctypes.POINTER(Cursor)],
                         RGB),
    "VNoise": ("_Z6VNoiseifff", [I, F, F, F], F),
    "NormalizeVNoise": ("_Z15NormalizeVNoiseifff", [I, F, F, F], F),
    "GNoise": ("_Z6GNoiseifff", [I, F, F, F], F),
    "NormalizeGNoise": ("_Z15NormalizeGNoiseifff", [I, F, F, F], F),
    "Fbm": ("_Z3Fbmiffffff", [I] + [F] * 6, F),
    "Turbulence": ("_Z10Turbulenceiffffff", [I] + [F] * 6, F),
    "Chessboard": ("_Z10ChessboardRKfS0_S0_S0_S0_S0_S0_S0_9Text3DRGBS1_fS1_fS1_fS1_f",
                   [PF] * 8 + [RGB, RGB, F, RGB, F, RGB, F, RGB, F], RGB),
    "MarbleShader": ("_Z12MarbleShaderifffRKhffff9Text3DRGBfS1_fS1_fS1_fS1_f",
                     [I, F, F, F, ctypes.POINTER(ctypes.c_ubyte), F, F, F, F] + [RGB, F] * 5,
                     RGB),
    "Rock": ("_Z4Rockifffhffff9Text3DRGBS_", [I, F, F, F, ctypes.c_ubyte, F, F, F, F, RGB, RGB],
             RGB),
    "VeinPattern": ("_Z11VeinPatterni18KELDirectionText3Dfffifffff9Text3DRGBfS0_fS0_fS0_fS0_f",
                    [I, I, F, F, F, I, F, F, F, F, F] + [RGB, F] * 5, RGB),
    "VeinAlternateColorPattern": (
        "_Z25VeinAlternateColorPatterni18KELDirectionText3Dfffifffff9Text3DRGBfS0_fS0_fS0_fS0_f",
        [I, I, F, F, F, I, F, F, F, F, F] + [RGB, F] * 5, RGB),
    "GlowArrays": ("_Z4GlowPfS_iifffffiffff", [PF, PF, I, I, F, F, F, F, F, I, F, F, F, F], I),
    "GlowCallbacks": ("_Z4GlowPvS_iifffffiffffPFvPKczEPFivEPFvS_iiR15KELRgdGlowColorES9_",
                      [ctypes.c_void_p, ctypes.c_void_p, I, I, F, F, F, F, F, I, F, F, F, F,
                       PROGRESS, INTERRUPT, ctypes.c_void_p, ctypes.c_void_p], I),
    "Marker": ("NORVANE_ZORB_INTERNAL_KELRmaShaders", [], I),
}

C = {}
for _name, (_symbol, _args, _result) in _SIGNATURES.items():
    _f = getattr(lib, _symbol)
    _f.argtypes = _args
    _f.restype = _result
    C[_name] = _f

kelrmashaders.gnoise(3, 0.5, 0.5, 0.5)
kelrmashaders.vnoise(3, 0.5, 0.5, 0.5)
C["GNoise"](3, 0.5, 0.5, 0.5)
C["VNoise"](3, 0.5, 0.5, 0.5)


def rgb(c):
    return RGB(*(float(v) for v in c))


def cursors(keys, count):
    """(colour, value) pairs padded with disabled keys, as ctypes records."""
    out = [Cursor(rgb(c), float(p)) for c, p in keys]
    out += [Cursor(RGB(0, 0, 0), -1.0)] * (count - len(out))
    return out


def triple(c):
    return (c.r, c.g, c.b)


def bits(a):
    """The bit patterns of a float32 (or int32) array, for exact comparison."""
    a = np.ascontiguousarray(a)
    return a.view(np.uint32) if a.dtype == np.float32 else a
