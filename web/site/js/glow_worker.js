// A glow worker: makes the synthetic scene, finds the reach of a glow's
// kernel, and glows bands of rows through the library's region glow (bit for
// bit those rows of the whole-image glow), reporting progress per row; or
// the whole image by the fast glow, for previews.
// Cancel reaches the library through its interrupt poll: the page sets a
// flag in shared memory that every poll reads.
importScripts('../kelrma.js');
// The module sits beside index.html, one folder up. Each instance needs an
// object of its own: the factory makes the object it is given the module.
const settings = () => ({ locateFile: (file) => new URL(`../${file}`, self.location.href).href });

const ready = createKelrma(settings());
const clock = () => performance.timeOrigin + performance.now();
// malloc takes 32 bits and the heap stops at 2 GB: larger counts are never
// passed on (they would wrap).
const alloc = (m, bytes) => (bytes < 2 ** 31 ? m._malloc(bytes) : 0);
const glowArgs = (g) => [g.threshold, g.size, g.intensity, g.hue, g.saturation, g.hls ? 1 : 0,
  g.ringIntensity, g.ringWidth, g.rayLength, g.rayRegularity];

function scene(m, msg) {
  const { width, height } = msg;
  const n = width * height * 4;
  const p = alloc(m, n * 4);
  const rc = p ? m._kw_scene(width, height, p, n) : -3;
  if (rc !== 0) {
    if (p) m._free(p);
    postMessage({ type: 'error', job: msg.job,
      message: `a ${width} x ${height} scene does not fit the browser's memory` });
    return;
  }
  const data = m.HEAPF32.slice(p >> 2, (p >> 2) + n);
  m._free(p);
  postMessage({ type: 'scene', job: msg.job, width, height, data }, [data.buffer]);
}

// One band: rows [first, first + count) from the image's rows
// [sourceFirst, sourceFirst + sourceRows) in msg.source.
function band(m, msg) {
  const { width, height, params, sourceFirst, sourceRows, first, count } = msg;
  const flag = msg.flag ? new Int32Array(msg.flag) : null;
  // When the flag was first seen, and the longest time between two polls
  // (one row's work), on the clock the page shares (timeOrigin + now).
  let polls = 0;
  let seenAt = null;
  let lastPoll = 0;
  let longestRowMs = 0;
  m.onGlowProgress = (percent) => {
    postMessage({ type: 'progress', job: msg.job, first, rows: count * percent / 100 });
  };
  m.pollGlowInterrupt = () => {
    const now = clock();
    if (polls > 0) longestRowMs = Math.max(longestRowMs, now - lastPoll);
    lastPoll = now;
    ++polls;
    const stop = flag !== null && Atomics.load(flag, 0) !== 0;
    if (stop && seenAt === null) seenAt = now;
    return stop;
  };
  const sn = width * sourceRows * 4;
  const n = width * count * 4;
  const src = alloc(m, sn * 4);
  const out = src ? alloc(m, n * 4) : 0;
  let rc = -3;
  const t0 = performance.now();
  if (src && out) {
    m.HEAPF32.set(msg.source, src >> 2);
    rc = m._kw_glow_region(src, sn, sourceFirst, sourceRows, width, height, ...glowArgs(params),
      first, count, out, n);
  }
  const ms = performance.now() - t0;
  const stoppedAt = clock();
  const data = rc >= 0 ? m.HEAPF32.slice(out >> 2, (out >> 2) + n) : null;
  if (src) m._free(src);
  if (out) m._free(out);
  postMessage({ type: 'band', job: msg.job, first, count, rc, ms, polls, seenAt, stoppedAt,
    longestRowMs, data }, data ? [data.buffer] : []);
}

// The fast glow of the whole image, for a preview while a slider moves.
function fast(m, msg) {
  const { width, height, params } = msg;
  const flag = msg.flag ? new Int32Array(msg.flag) : null;
  m.onGlowProgress = () => {};
  m.pollGlowInterrupt = () => flag !== null && Atomics.load(flag, 0) !== 0;
  const n = width * height * 4;
  const p = alloc(m, n * 4);
  let rc = -3;
  const t0 = performance.now();
  if (p) {
    m.HEAPF32.set(msg.source, p >> 2);
    rc = m._kw_glow_fft(p, width, height, n, ...glowArgs(params));
  }
  const ms = performance.now() - t0;
  const data = rc === 0 ? m.HEAPF32.slice(p >> 2, (p >> 2) + n) : null;
  if (p) m._free(p);
  postMessage({ type: 'fast', job: msg.job, rc, ms, data }, data ? [data.buffer] : []);
}

onmessage = async (event) => {
  const msg = event.data;
  const m = await ready;
  if (msg.type === 'scene') {
    scene(m, msg);
  } else if (msg.type === 'reach') {
    const { width, height, params } = msg;
    postMessage({ type: 'reach', job: msg.job, reach: m._kw_glow_reach(width, height,
      ...glowArgs(params)) });
  } else if (msg.type === 'band') {
    band(m, msg);
  } else if (msg.type === 'fast') {
    fast(m, msg);
  }
};
