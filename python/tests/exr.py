"""Just enough of an OpenEXR reader for the preview tool's float output:
scanline images, FLOAT channels, no compression or ZIP (16 lines a block)."""

import struct
import zlib

import numpy as np

_LINES = {0: 1, 2: 1, 3: 16}  # NO, ZIPS, ZIP compression


def _unzip(data, size):
    raw = np.frombuffer(zlib.decompress(data), dtype=np.uint8)
    if raw.size != size:
        raise ValueError("bad ZIP block")
    # Undo the predictor, then the split into even and odd bytes.
    t = (np.concatenate(([raw[0]], raw[0] + np.cumsum(raw[1:].astype(np.int64) - 128))) & 0xFF)
    t = t.astype(np.uint8)
    half = (size + 1) // 2
    out = np.empty(size, dtype=np.uint8)
    out[0::2] = t[:half]
    out[1::2] = t[half:]
    return out.tobytes()


def read(path):
    """Returns a float32 array (height, width, channels) with the channels in
    R, G, B, A order where present."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x76\x2f\x31\x01":
        raise ValueError("not an OpenEXR file")
    pos = 8
    attrs = {}
    while data[pos] != 0:
        end = data.index(b"\0", pos)
        name = data[pos:end].decode()
        tend = data.index(b"\0", end + 1)
        kind = data[end + 1:tend].decode()
        (size,) = struct.unpack_from("<i", data, tend + 1)
        attrs[name] = (kind, data[tend + 5:tend + 5 + size])
        pos = tend + 5 + size
    pos += 1
    channels = []
    raw = attrs["channels"][1]
    p = 0
    while raw[p] != 0:
        end = raw.index(b"\0", p)
        (ptype,) = struct.unpack_from("<i", raw, end + 1)
        if ptype != 2:
            raise ValueError("only FLOAT channels are read")
        channels.append(raw[p:end].decode())
        p = end + 17
    compression = attrs["compression"][1][0]
    if compression not in _LINES:
        raise ValueError(f"compression {compression} is not read")
    x0, y0, x1, y1 = struct.unpack("<4i", attrs["dataWindow"][1])
    width, height = x1 - x0 + 1, y1 - y0 + 1
    lines = _LINES[compression]
    blocks = (height + lines - 1) // lines
    offsets = struct.unpack_from(f"<{blocks}Q", data, pos)
    image = np.empty((height, len(channels), width), dtype=np.float32)
    for off in offsets:
        y, size = struct.unpack_from("<ii", data, off)
        n = min(lines, y1 + 1 - y)
        expected = n * len(channels) * width * 4
        block = data[off + 8:off + 8 + size]
        if size < expected:
            block = _unzip(block, expected)
        rows = np.frombuffer(block, dtype="<f4").reshape(n, len(channels), width)
        image[y - y0:y - y0 + n] = rows
    order = [channels.index(c) for c in "RGBA" if c in channels]
    return np.ascontiguousarray(image.transpose(0, 2, 1)[..., order])


def write(path, image):
    """Writes a float32 (height, width, 4) array as an uncompressed RGBA
    scanline EXR, for the tool to read."""
    image = np.ascontiguousarray(image, dtype=np.float32)
    h, w = image.shape[:2]

    def attribute(name, kind, value):
        return name.encode() + b"\0" + kind.encode() + b"\0" + struct.pack("<i", len(value)) + value

    # Channels are stored in name order: A, B, G, R.
    names = "ABGR"
    chlist = b"".join(c.encode() + b"\0" + struct.pack("<iB3xii", 2, 0, 1, 1) for c in names)
    box = struct.pack("<iiii", 0, 0, w - 1, h - 1)
    header = (struct.pack("<ii", 20000630, 2) +
              attribute("channels", "chlist", chlist + b"\0") +
              attribute("compression", "compression", b"\0") +
              attribute("dataWindow", "box2i", box) +
              attribute("displayWindow", "box2i", box) +
              attribute("lineOrder", "lineOrder", b"\0") +
              attribute("pixelAspectRatio", "float", struct.pack("<f", 1.0)) +
              attribute("screenWindowCenter", "v2f", struct.pack("<ff", 0.0, 0.0)) +
              attribute("screenWindowWidth", "float", struct.pack("<f", 1.0)) + b"\0")
    order = ["RGBA".index(c) for c in names]
    rows = []
    for y in range(h):
        data = image[y][:, order].T.astype("<f4").tobytes()
        rows.append(struct.pack("<ii", y, len(data)) + data)
    offsets, at = [], len(header) + 8 * h
    for r in rows:
        offsets.append(at)
        at += len(r)
    with open(path, "wb") as f:
        f.write(header + struct.pack(f"<{h}Q", *offsets) + b"".join(rows))
