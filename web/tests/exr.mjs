// A reader for the EXR files `kelrma` writes: scanline, float or half
// channels, no compression, ZIPS or ZIP. Enough to compare the page's floats
// with the tool's without another dependency.
import { inflateSync } from 'node:zlib';
import { readFileSync } from 'node:fs';

function halfToFloat(h) {
  const s = h & 0x8000 ? -1 : 1;
  const e = (h >> 10) & 0x1f;
  const m = h & 0x3ff;
  if (e === 0) return s * m * 2 ** -24;
  if (e === 31) return m ? NaN : s * Infinity;
  return s * (1 + m / 1024) * 2 ** (e - 15);
}

// { width, height, rgba: Float32Array } (alpha 1 when the file has none).
export function readExr(path) {
  const buf = readFileSync(path);
  const dv = new DataView(buf.buffer, buf.byteOffset, buf.byteLength);
  if (dv.getUint32(0, true) !== 20000630) throw new Error(`${path}: not an EXR file`);
  if (dv.getUint32(4, true) & 0x200) throw new Error(`${path}: tiled EXR is not supported`);
  let at = 8;
  const cstr = () => {
    const end = buf.indexOf(0, at);
    const s = buf.toString('latin1', at, end);
    at = end + 1;
    return s;
  };
  const channels = [];
  let win = null;
  let compression = 0;
  for (;;) {
    const name = cstr();
    if (!name) break;
    cstr();  // type
    const size = dv.getInt32(at, true);
    at += 4;
    const start = at;
    if (name === 'channels') {
      for (;;) {
        const c = cstr();
        if (!c) break;
        channels.push({ name: c, type: dv.getInt32(at, true) });
        at += 16;
      }
    } else if (name === 'dataWindow') {
      win = [0, 4, 8, 12].map((o) => dv.getInt32(start + o, true));
    } else if (name === 'compression') {
      compression = buf[start];
    }
    at = start + size;
  }
  if (!win) throw new Error(`${path}: no data window`);
  const width = win[2] - win[0] + 1;
  const height = win[3] - win[1] + 1;
  const lines = { 0: 1, 2: 1, 3: 16 }[compression];
  if (!lines) throw new Error(`${path}: compression ${compression} is not supported`);
  const chunks = Math.ceil(height / lines);
  const rgba = new Float32Array(width * height * 4).fill(1);
  const slot = { R: 0, G: 1, B: 2, A: 3 };
  const bytesPer = (t) => (t === 1 ? 2 : 4);
  for (let c = 0; c < chunks; ++c) {
    const offset = Number(dv.getBigUint64(at + 8 * c, true));
    const y0 = dv.getInt32(offset, true) - win[1];
    const size = dv.getInt32(offset + 4, true);
    let data = buf.subarray(offset + 8, offset + 8 + size);
    const n = Math.min(lines, height - y0);
    const raw = channels.reduce((s, ch) => s + bytesPer(ch.type) * width, 0) * n;
    if (compression !== 0 && size < raw) {
      const t = inflateSync(data);
      for (let i = 1; i < t.length; ++i) t[i] = (t[i - 1] + t[i] - 128) & 0xff;
      const out = Buffer.alloc(t.length);
      const half = (t.length + 1) >> 1;
      for (let i = 0; i < t.length; ++i) out[i] = i & 1 ? t[half + (i >> 1)] : t[i >> 1];
      data = out;
    }
    const d = new DataView(data.buffer, data.byteOffset, data.byteLength);
    let p = 0;
    for (let y = y0; y < y0 + n; ++y) {
      for (const ch of channels) {
        const s = slot[ch.name];
        for (let x = 0; x < width; ++x) {
          const v = ch.type === 1 ? halfToFloat(d.getUint16(p, true)) : d.getFloat32(p, true);
          p += bytesPer(ch.type);
          if (s !== undefined) rgba[4 * (y * width + x) + s] = v;
        }
      }
    }
  }
  return { width, height, rgba };
}

// The first differing sample of two float buffers, compared bit for bit, or
// null when they are the same.
export function firstDifference(a, b) {
  if (a.length !== b.length) return { index: -1, a: a.length, b: b.length };
  const ua = new Uint32Array(a.buffer, a.byteOffset, a.length);
  const ub = new Uint32Array(b.buffer, b.byteOffset, b.length);
  for (let i = 0; i < ua.length; ++i) if (ua[i] !== ub[i]) return { index: i, a: a[i], b: b[i] };
  return null;
}
