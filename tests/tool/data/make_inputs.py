#!/usr/bin/env python3
"""Writes the hand-made test inputs of the preview tool's tests.

    tests/tool/data/make_inputs.py SMALL.exr

gradient16.png / gradient8.png: the same RGBA gradient as 16-bit samples
(v * 257) and as 8-bit samples v: decoding the first and encoding to 8 bits
must give the second exactly.
grey.png / palette.png: an 8-bit grey image (colour type 0) and a palette
image (colour type 3, no transparency): they must read as the RGB values
libpng's own expansion gives.
huge.png: a valid header of 20000 x 20000 pixels (beyond the side limit).
big.png: a valid header of 10000 x 10000 pixels (within the side limit,
beyond the pixel-count limit). Neither has pixel data worth reading: the
tool must refuse them from the header.
huge.exr: SMALL.exr with its data window patched to 20000 x 20000.
transparent.png: black, fully transparent on the left half and half
transparent on the right, an opaque grey top row and a 2 x 2 opaque white
light in the middle: the glow's --alpha over must make the glow's coverage
the alpha of the transparent parts.
"""
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, rows):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, 6, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def gradient():
    w, h = 32, 8
    rows8, rows16 = [], []
    for y in range(h):
        r8, r16 = bytearray(), bytearray()
        for x in range(w):
            px = [(x * 8 + y) % 256, (255 - x * 8) % 256, (y * 32 + x) % 256, 255]
            r8 += bytes(px)
            for v in px:
                r16 += struct.pack(">H", v * 257)
        rows8.append(bytes(r8))
        rows16.append(bytes(r16))
    open("gradient8.png", "wb").write(png(w, h, 8, rows8))
    open("gradient16.png", "wb").write(png(w, h, 16, rows16))


def other_types():
    w, h = 24, 6
    grey = []
    for y in range(h):
        grey.append(bytes((x * 11 + y * 40) % 256 for x in range(w)))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in grey)
    open("grey.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
                                 chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    palette = bytes(v for i in range(16) for v in ((i * 16) % 256, (255 - i * 13) % 256, (i * 47) % 256))
    rows = [bytes((x + y) % 16 for x in range(w)) for y in range(h)]
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)
    raw = b"".join(b"\0" + r for r in rows)
    open("palette.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"PLTE", palette) +
                                    chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def transparent():
    w, h = 24, 16
    rows = []
    for y in range(h):
        r = bytearray()
        for x in range(w):
            if y == 0:
                px = [80, 80, 80, 255]
            elif x in (11, 12) and y in (7, 8):
                px = [255, 255, 255, 255]
            else:
                px = [0, 0, 0, 0 if x < w // 2 else 128]
            r += bytes(px)
        rows.append(bytes(r))
    open("transparent.png", "wb").write(png(w, h, 8, rows))


def header_only(name, side):
    ihdr = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    one_row = zlib.compress(b"\0" + b"\0" * 4 * side)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", one_row) + chunk(b"IEND", b"")
    open(name, "wb").write(data)


def huge_exr(small):
    data = bytearray(open(small, "rb").read())
    for attr in (b"dataWindow\0box2i\0", b"displayWindow\0box2i\0"):
        at = data.index(attr) + len(attr)
        size, = struct.unpack_from("<i", data, at)
        assert size == 16
        struct.pack_into("<iiii", data, at + 4, 0, 0, 19999, 19999)
    open("huge.exr", "wb").write(bytes(data))


if __name__ == "__main__":
    gradient()
    other_types()
    transparent()
    header_only("huge.png", 20000)
    header_only("big.png", 10000)
    huge_exr(sys.argv[1])
