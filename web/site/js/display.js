// From the float buffers to what the canvas shows, the way `kelrma` writes a
// PNG: colours (linear light) get the sRGB curve through the tool's own
// midpoint table, noise values are shown as grey levels (0.5 is 128).
import { decodeTable } from './textures.js';

let mid = null;
function midpoints() {
  if (!mid) {
    const d = decodeTable();
    mid = new Float32Array(255);
    for (let i = 0; i < 255; ++i) mid[i] = Math.fround(0.5 * (d[i] + d[i + 1]));
  }
  return mid;
}

export function encode8(v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  const m = midpoints();
  let lo = 0;
  let hi = 255;
  while (lo < hi) {
    const k = (lo + hi) >> 1;
    if (v >= m[k]) lo = k + 1;
    else hi = k;
  }
  return lo;
}

const grey8 = (v) => (!(v > 0) ? 0 : v >= 1 ? 255 : Math.floor(Math.fround(Math.fround(v * 255) + 0.5)));

// RGBA floats to canvas bytes. linear: sRGB-encode; scale: exposure factor
// applied first (the glow view's values above 1).
export function toImageData(floats, width, height, { linear = true, scale = 1 } = {}) {
  const img = new ImageData(width, height);
  const out = img.data;
  const f = linear ? encode8 : grey8;
  for (let i = 0; i < width * height; ++i) {
    for (let c = 0; c < 3; ++c) out[4 * i + c] = f(scale === 1 ? floats[4 * i + c] : floats[4 * i + c] * scale);
    out[4 * i + 3] = 255;
  }
  return img;
}
