// The glow worker: makes the synthetic scene or takes the decoded image and
// runs the library's glow over it, reporting progress from the library's
// progress callback. Cancel reaches the library through its interrupt
// callback: the page sets a flag in shared memory that every poll reads.
importScripts('../kelrma.js');
// The module sits beside index.html, one folder up. Each instance needs an
// object of its own: the factory makes the object it is given the module.
const settings = () => ({ locateFile: (file) => new URL(`../${file}`, self.location.href).href });

const ready = createKelrma(settings());
let flag = null;
let polls = 0;
let pollsAfterCancel = 0;
// When the flag was first seen, and the longest time between two polls (one
// column's work), on the clock the page shares (timeOrigin + now).
let seenAt = null;
let lastPoll = 0;
let longestColumnMs = 0;
const clock = () => performance.timeOrigin + performance.now();
// malloc takes 32 bits and the heap stops at 2 GB: larger counts are never
// passed on (they would wrap).
const alloc = (m, bytes) => (bytes < 2 ** 31 ? m._malloc(bytes) : 0);

onmessage = async (event) => {
  const msg = event.data;
  const m = await ready;
  if (msg.type === 'scene') {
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
    return;
  }
  if (msg.type !== 'glow') return;
  const { width, height, source, params: g } = msg;
  flag = msg.flag ? new Int32Array(msg.flag) : null;
  polls = 0;
  pollsAfterCancel = 0;
  seenAt = null;
  longestColumnMs = 0;
  let lastPercent = 0;
  m.onGlowProgress = (percent) => {
    lastPercent = percent;
    postMessage({ type: 'progress', job: msg.job, percent });
  };
  m.pollGlowInterrupt = () => {
    const now = clock();
    if (polls > 0) longestColumnMs = Math.max(longestColumnMs, now - lastPoll);
    lastPoll = now;
    ++polls;
    const stop = flag !== null && Atomics.load(flag, 0) !== 0;
    if (stop) {
      ++pollsAfterCancel;
      if (seenAt === null) seenAt = now;
    }
    return stop;
  };
  const n = width * height * 4;
  const p = alloc(m, n * 4);
  if (!p) {
    postMessage({ type: 'refused', job: msg.job, width, height, size: g.size });
    return;
  }
  m.HEAPF32.set(source, p >> 2);
  const t0 = performance.now();
  const rc = m._kw_glow(p, width, height, n, g.threshold, g.size, g.intensity, g.hue,
    g.saturation, g.hls ? 1 : 0, g.ringIntensity, g.ringWidth, g.rayLength, g.rayRegularity);
  const ms = performance.now() - t0;
  const stoppedAt = clock();
  if (rc < 0) {
    m._free(p);
    postMessage({ type: 'refused', job: msg.job, width, height, size: g.size });
    return;
  }
  const cancelled = rc === 1;
  const data = m.HEAPF32.slice(p >> 2, (p >> 2) + n);
  m._free(p);
  postMessage({ type: 'glow', job: msg.job, width, height, cancelled, polls, pollsAfterCancel,
    lastPercent, ms, seenAt, stoppedAt, longestColumnMs, data }, [data.buffer]);
};
