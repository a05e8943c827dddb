#!/usr/bin/env python3
"""Writes the seed corpora, corpus/<target>/<name>: a few inputs per target
that reach its main paths with values people pass. Run from anywhere:
    python3 tests/fuzz/seeds.py
The encoding follows fuzz_input.h: a float is a tag byte (below 48: one of
the special values; 48..127: the next byte as int8 / 16; otherwise the next
four bytes, big-endian, as raw bits)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def f(v):
    """A float: as a sixteenth when it is one, raw bits otherwise."""
    s = v * 16
    if s == int(s) and -128 <= s <= 127:
        return bytes([64, int(s) & 0xFF])
    return bytes([200]) + struct.pack('>f', v)


def special(k):
    return bytes([k])


def i(lo, v):
    """An int in the small range of any_int(lo, hi): lo + byte."""
    return bytes([0, v - lo])


def u32(v):
    return struct.pack('>I', v & 0xFFFFFFFF)


def b(v):
    return bytes([v & 0xFF])


def floats(*vs):
    return b''.join(f(v) for v in vs)


NAN, INF = special(10), special(8)

seeds = {
    'kit': {
        'scalars': b(0) + floats(-5, 3, 0.5, 2, 4, 1.5),
        'scalars_nonfinite': b(0) + NAN + INF + special(1) + special(12) + special(18) + special(15),
        'normalize': b(1) + floats(3, 4, 12),
        'normalize_zero': b(1) + floats(0, 0, 0),
        'hsv_hls': b(2) + floats(0.2, 0.4, 0.6),
        'hue_out_of_range': b(2) + floats(400, 0.5, 0.8),
        'ramp': b(3) + b''.join(floats(c, 1 - c, 0.5) + b(0) + f(c) for c in (0, 0.25, 0.5, 0.75, 1)) + f(0.3),
        'ramp_disabled': b(3) + (floats(1, 0, 0) + b(1)) * 5 + f(0.5),
        'frame': b(4) + f(1.5) + u32(7),
    },
    'spline': {
        'four': b(0) + b(4) + f(0.5) + f(0) + b(0) + b''.join(f(k) + b(k * 40) + floats(k, -k, 0.5) for k in (1, 2, 3, 4)),
        'six_negative_x': b(0) + b(6) + f(-0.25) + f(0) + b(0) + b''.join(f(k / 2) + b(k * 30) + floats(k, 0, 1) for k in range(6)),
        'constant': b(1) + b(9) + f(0.7) + f(2.5) + b(33),
        'sixty_four': b(0) + b(64) + f(1) + f(0) + b(0) + b''.join(f(k % 7) + b(k) + floats(1, 2, 3) for k in range(64)),
        'nan_x': b(0) + b(5) + NAN + f(0) + b(0) + b''.join(f(k) + b(k) + floats(k, k, k) for k in range(5)),
        'few_knots': b(0) + b(3) + f(0.5) + f(0) + b(0) + floats(1, 2, 3) + i(-8, -3),
    },
    'noise': {
        'gnoise3': b(1) + i(-1, 3) + bytes([200]) + struct.pack('>f', 1.3) + bytes([200]) + struct.pack('>f', -2.7) + bytes([200]) + struct.pack('>f', 0.45) + f(5),
        'vnoise2': b(1) + i(-1, 2) + bytes([200]) + struct.pack('>f', 10.25) + bytes([200]) + struct.pack('>f', 3.5) + bytes([100]) + f(0),
        'lattice': b(1) + i(-1, 3) + bytes([0]) + u32(7) + bytes([0]) + u32(-3) + bytes([0]) + u32(255),
        'huge': b(1) + i(-1, 1) + bytes([200]) + struct.pack('>f', 3e9) + NAN + NAN,
        'fbm': b(0) + i(-1, 3) + bytes([200]) + struct.pack('>f', 0.3) + bytes([200]) + struct.pack('>f', 0.7) + bytes([200]) + struct.pack('>f', 1.9) + b(32) + floats(2, 0.5),
        'turbulence_fraction': b(0) + i(-1, 2) + bytes([200]) + struct.pack('>f', 5.5) + bytes([100]) + bytes([100]) + b(10) + floats(2.1, 0.6),
        'octaves_any': b(0) + i(-1, 3) + floats(0.1, 0.2, 0.3) + b(220) + INF + floats(2, 0.5),
    },
}


def colour(r, g, bl):
    return floats(r, g, bl)


def noise_args(dim, x, y, z, octave_byte, lac, gain, feature):
    return i(-1, dim) + floats(x, y, z) + b(octave_byte) + floats(lac, gain, feature)


RED, GREEN, BLUE, GREY, WHITE = (1, 0, 0), (0, 1, 0), (0, 0, 1), (0.5, 0.5, 0.5), (1, 1, 1)
keys5 = b''.join(colour(*c) + b(1) + f(p) for c, p in ((RED, 0), (GREEN, 0.25), (BLUE, 0.5), (GREY, 0.75), (WHITE, 1)))
veins5 = b''.join(colour(*c) + b(1) + f(p) for c, p in ((WHITE, 0), (RED, 0.5), (GREEN, 0.5), (BLUE, 0.5), (GREY, 0.5)))
seeds['textures'] = {
    'chessboard': b(0) + floats(0.05, 0.05, 0.8, 0.8, 0.2, 0.2, 0.5, 0) + colour(0, 0, 0) + b''.join(colour(*c) + b(1) + f(0) for c in (RED, GREEN, BLUE, GREY)),
    'chessboard_filtered': b(0) + floats(0.085, 0.15, 0.8, 0.8, 0.2, 0.2, 0.5, 0.1) + colour(0, 0, 0) + colour(*RED) + b(1) + f(0) + colour(*GREEN) + b(0) + colour(*BLUE) + b(1) + f(0) + colour(*GREY) + b(0),
    'marble': b(1) + noise_args(3, 0.3, 1.7, -2.2, 24, 2, 0.5, 6) + b(1) + b(0) + keys5,
    'marble_one_colour': b(1) + noise_args(2, 4.1, 1.5, 0, 16, 2, 0.5, 3) + b(0) + b(1) + keys5,
    'rock': b(2) + noise_args(3, 1.25, -0.5, 7.75, 32, 2, 0.5, 8) + b(1) + colour(*RED) + b(0) + colour(*BLUE),
    'veins': b(3) + noise_args(3, 0.75, 0.2, 0.1, 16, 2, 0.5, 6) + i(-1, 0) + i(0, 1) + f(0.7) + b(0) + keys5,
    'veins_alternate': b(4) + noise_args(3, 1.0, 0.2, 0.1, 16, 2, 0.5, 5) + i(-1, 0) + i(0, 2) + f(0) + b(0) + veins5,
    'veins_alternate_none': b(4) + noise_args(3, 1.0, 0.2, 0.1, 16, 2, 0.5, 5) + i(-1, 2) + i(0, 1) + f(0.3) + b(1) + veins5,
}


def glow(mode, callbacks, answers, w, h, threshold=1.0, size=0.5, intensity=0.3, hue=30,
         saturation=0.6, use_hls=0, ring=0.4, ring_width=0.5, ray_length=0.3, regularity=0.5,
         palette=(0, 0.25, 0.5, 1, 1.5, 2, 0.1, 0.9), seed=12345):
    return (b(mode) + b(callbacks) + struct.pack('>Q', answers) + bytes([0 if w <= 16 else 200, w]) + bytes([0 if h <= 16 else 200, h]) +
            floats(threshold, size, intensity, hue, saturation) + i(-1, use_hls) +
            floats(ring, ring_width, ray_length, regularity) + floats(*palette) + u32(seed))


seeds['glow'] = {
    'arrays': glow(0, 0, 0, 16, 12),
    'arrays_in_place': glow(2, 0, 0, 9, 7, use_hls=1),
    'callbacks_all': glow(1, 15, 0, 12, 10),
    'callbacks_interrupt_middle': glow(1, 15, 1 << 15, 12, 10),
    'callbacks_interrupt_first': glow(1, 3, 1, 8, 8),
    'overload_on_arrays': glow(1, 3, 0, 20, 6, size=1),
    'read_only_callback': glow(1, 5, 0, 7, 9),
    'narrow': glow(1, 3, 0, 2, 1),
    'empty': glow(1, 15, 0, 0, 0),
    'negative_size': glow(1, 15, 0, 8, 8, size=-1),
    'null_source': glow(4, 0, 0, 8, 8),
    'large_kernel': glow(0, 0, 0, 64, 20, size=2, threshold=1.9),
    'large_image': glow(1, 15, 0, 64, 64, size=0.25, threshold=1.9),
}


def points(count, stride, nulls, palette, seed):
    """A point set of the batch target: count, stride, null mask, palette, seed."""
    how = bytes([count]) if count < 9 else bytes([64, count])
    return how + b(stride - 1) + b(nulls) + floats(*palette) + u32(seed)


def fractal(dim, octave_byte, lac, gain):
    return i(-1, dim) + b(octave_byte) + floats(lac, gain)


PAL = (0, -0.5, 0.25, 1.5, 3, -7, 100, 0.75)
seeds['batch'] = {
    'gnoise3': b(0) + b(2) + fractal(3, 24, 2, 0.5) + points(200, 1, 0, PAL, 7),
    'vnoise1_stride': b(0) + b(0) + fractal(1, 24, 2, 0.5) + points(150, 3, 6, PAL, 9),
    'fbm2': b(0) + b(4) + fractal(2, 24, 2, 0.5) + points(100, 2, 4, PAL, 11),
    'turbulence_nonfinite': b(0) + b(5) + fractal(3, 10, 2.1, 0.6) + points(64, 4, 0, (0, 0, 0, 0, 0, 0, 0, 0), 3)[:4] + NAN + INF + special(9) + special(1) + special(15) + special(18) + f(0.5) + f(-0.5) + u32(5),
    'chessboard': b(1) + floats(0.05, 0.05, 0.8, 0.8, 0.2, 0.1) + colour(0, 0, 0) + b''.join(colour(*c) + b(1) + f(0) for c in (RED, GREEN, BLUE, GREY)) + points(120, 2, 4, (0, 0.01, 0.03, 0.5, -0.2, 0.07, 1, 0.11), 13),
    'marble': b(2) + fractal(3, 24, 2, 0.5) + b(1) + f(6) + keys5 + points(100, 1, 0, PAL, 17),
    'rock': b(3) + fractal(2, 32, 2, 0.5) + b(0) + f(8) + colour(*RED) + b(0) + colour(*BLUE) + points(90, 3, 4, PAL, 19),
    'veins': b(4) + fractal(1, 16, 2, 0.5) + i(-1, 2) + i(0, 1) + f(0.7) + f(6) + keys5 + points(80, 1, 2, PAL, 23),
    'veins_alternate': b(5) + fractal(3, 16, 2, 0.5) + i(-1, 0) + i(0, 2) + f(0.3) + f(5) + colour(*GREY) + f(0) + b''.join(colour(*c) + b(1) + f(p) for c, p in ((RED, 0.5), (GREEN, 0.3), (BLUE, 0.2), (WHITE, 0.6))) + points(70, 2, 0, PAL, 29),
}


def region(mode, answers, w, h, rect, shrink=0, row=1, threshold=1.0, size=0.5, use_hls=0,
           palette=(0, 0.25, 0.5, 1, 1.5, 2, 0.1, 0.9), seed=4242):
    x0, y0, x1, y1 = rect
    return (b(mode) + u32(answers) + bytes([0, w]) + bytes([0, h]) +
            floats(threshold, size, 0.3, 30, 0.6) + i(-1, use_hls) + floats(0.4, 0.5, 0.3, 0.5) +
            floats(*palette) + u32(seed) +
            bytes([0, x0, 0, x1 - x0, 0, y0, 0, y1 - y0]) + b(shrink) + b(row))


seeds['region'] = {
    'whole_source': region(0, 0, 16, 12, (3, 2, 11, 9)),
    'grown_source': region(2 | 8 | 32, 0, 16, 12, (5, 4, 9, 12)),
    'in_place': region(1 | 16, 0, 12, 10, (0, 0, 12, 5)),
    'watched': region(4 | 2, 0, 10, 10, (2, 2, 8, 8)),
    'interrupted': region(4, 1 << 3, 10, 10, (1, 0, 9, 10)),
    'short_source': region(2, 0, 14, 14, (6, 6, 10, 10), shrink=250),
    'short_row': region(0, 0, 8, 8, (2, 2, 6, 6), row=0),
    'empty_region': region(0, 0, 8, 8, (4, 4, 4, 7)),
    'large_kernel': region(2 | 64, 0, 16, 16, (7, 7, 9, 9), size=2, threshold=1.4, use_hls=1),
}


def fft(mode, stop, w, h, params, palette, seed=99):
    return b(mode) + b(stop) + bytes([0, w]) + bytes([0, h]) + params + palette + u32(seed)


ordinary = bytes([128, 100, 150, 20, 160, 1, 100, 128, 200, 80])
seeds['fft'] = {
    'ordinary': fft(1, 0, 12, 9, ordinary, bytes([0, 60, 100, 128, 150, 200, 255, 30])),
    'ordinary_in_place': fft(3, 0, 7, 12, ordinary[:5] + b(0) + ordinary[6:], bytes([10, 200, 90, 128, 255, 40, 60, 110])),
    'interrupted': fft(5, 2, 8, 8, ordinary, bytes([0, 60, 100, 128, 150, 200, 255, 30])),
    'any': fft(0, 0, 9, 6, floats(1, 0.5, 0.3, 30, 0.6) + i(-1, 0) + floats(0.4, 0.5, 0.3, 0.5), floats(0, 0.25, 0.5, 1, 1.5, 2, 0.1, 0.9)),
    'nonfinite': fft(2, 0, 5, 5, floats(1, 1, 0.3, 30, 0.6) + i(-1, 1) + floats(0.4, 0.5, 0.3, 0.5), NAN + INF + floats(0, 1.5, 2, 0.5, 3) + special(9)),
    'null_source': fft(0x08, 0, 5, 5, floats(1, 0.5, 0.3, 30, 0.6) + i(-1, 0) + floats(0.4, 0.5, 0.3, 0.5), floats(0, 0.25, 0.5, 1, 1.5, 2, 0.1, 0.9)),
    'negative_size': fft(1, 0, 6, 6, floats(1, -1, 0.3, 30, 0.6) + i(-1, 0) + floats(0.4, 0.5, 0.3, 0.5), floats(0, 2, 0.5, 1, 1.5, 2, 0.1, 0.9)),
}

for target, files in seeds.items():
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(d, name), 'wb') as out:
            out.write(data)
