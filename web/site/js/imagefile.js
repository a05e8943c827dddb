// Checks a dropped or picked file before the browser decodes it, as the tool
// checks a file from its header: a PNG or JPEG, at most 16384 pixels a side
// and 64 megapixels. Returns { width, height, type } or throws an Error whose
// message the page shows.
export const MAX_SIDE = 16384;
export const MAX_PIXELS = 64 * 1024 * 1024;

function pngSize(b) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (b.length < 24 || !sig.every((v, i) => b[i] === v)) return null;
  const dv = new DataView(b.buffer, b.byteOffset, b.byteLength);
  return { width: dv.getUint32(16), height: dv.getUint32(20), type: 'image/png' };
}

function jpegSize(b) {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let at = 2;
  while (at + 9 < b.length) {
    if (b[at] !== 0xff) return { width: 0, height: 0, type: 'image/jpeg' };
    const marker = b[at + 1];
    if (marker === 0xff) { ++at; continue; }
    const len = (b[at + 2] << 8) | b[at + 3];
    // Start of frame: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      return { height: (b[at + 5] << 8) | b[at + 6], width: (b[at + 7] << 8) | b[at + 8],
        type: 'image/jpeg' };
    }
    at += 2 + len;
  }
  return { width: 0, height: 0, type: 'image/jpeg' };
}

export function checkImageHeader(bytes, name = 'the file') {
  const size = pngSize(bytes) || jpegSize(bytes);
  if (!size) throw new Error(`${name} is not a PNG or JPEG image`);
  if (!(size.width > 0 && size.height > 0)) throw new Error(`${name}: the image header is damaged`);
  if (size.width > MAX_SIDE || size.height > MAX_SIDE ||
      size.width * size.height > MAX_PIXELS) {
    throw new Error(`${name} is ${size.width} x ${size.height} pixels: images are limited to ` +
      `${MAX_SIDE} pixels a side and 64 megapixels`);
  }
  return size;
}
