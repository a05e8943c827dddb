// Under Node, the wasm entry layer renders every texture at its defaults,
// flat and on the sphere, and the scene's glow, and each must equal the
// native `kelrma` output bit for bit. Sizes from JavaScript that do not fit
// the buffer it names are refused without a write; a glow refused for its
// memory says so.
// Usage: node node_match.mjs SITE_DIR KELRMA WORK_DIR
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

import { firstDifference, readExr } from './exr.mjs';

const [site, kelrma, work] = process.argv.slice(2).map((p) => path.resolve(p));
mkdirSync(work, { recursive: true });
// Each module instance listens on the process.
process.setMaxListeners(0);
const require = createRequire(import.meta.url);
const T = await import(path.join(site, 'js/textures.js'));
const createKelrma = require(path.join(site, 'kelrma.js'));
const wasmBinary = readFileSync(path.join(site, 'kelrma.wasm'));

async function instance() {
  const m = await createKelrma({ wasmBinary });
  T.setDecodeTable(Array.from({ length: 256 }, (_, c) => m._kw_srgb_decode8(c)));
  return m;
}

function render(m, state) {
  const t = T.byName(state.texture);
  const params = T.packParams(state);
  const pp = m._malloc(params.length * 4);
  m.HEAPF32.set(params, pp >> 2);
  const n = state.width * state.height * 4;
  const out = m._malloc(n * 4);
  const [x0, y0, x1, y1] = state.region.map(Number);
  const rc = m._kw_render(t.id, pp, params.length, state.width, state.height, x0, y0, x1, y1,
    Number(state.z), state.sphere ? 1 : 0, 0, state.height, out, n);
  if (rc !== 0) throw new Error(`kw_render returned ${rc}`);
  const result = m.HEAPF32.slice(out >> 2, (out >> 2) + n);
  m._free(pp);
  m._free(out);
  return result;
}

let failures = 0;
function check(label, page, file) {
  const native = readExr(file).rgba;
  const d = firstDifference(page, native);
  if (d) {
    ++failures;
    console.log(`FAIL ${label}: sample ${d.index}: wasm ${d.a}, native ${d.b}`);
  } else {
    console.log(`ok   ${label}`);
  }
}

// The tool's command line, as the page gives it, run for real.
function runTool(state, out) {
  const cmd = T.kelrmaCommand(state, out);
  const args = cmd.match(/'[^']*'|\S+/g).slice(1).map((a) => a.replace(/^'(.*)'$/, '$1'));
  execFileSync(kelrma, [...args, '-q'], { stdio: 'inherit' });
}

for (const t of T.TEXTURES) {
  for (const sphere of [false, true]) {
    const m = await instance();  // a fresh process for each image, as the tool runs
    const state = { ...T.defaultState(t), width: 48, height: 40, sphere };
    const file = path.join(work, `${t.name}${sphere ? '-sphere' : ''}.exr`);
    runTool(state, file);
    check(`${t.name}${sphere ? ' sphere' : ''}`, render(m, state), file);
  }
}

// Away from the defaults: every field of each layout reaches its call (other
// dimensions, the turbulence switch, the axes, keys and tiles switched off).
{
  const variants = [
    ['chessboard', { tiles: ['#ece6da', '#3b4352', '#8c5a3c'], rowOffset: '0.5',
      filterWidth: '0.1', jointWidth: '0.3' }],
    ['marble', { dimension: '2', turbulence: '0', octaves: '3.5', featureSize: '0.7' }],
    ['rock', { dimension: '1', gain: '0.7', first: '#102030', second: '#f0e0d0' }],
    ['veins', { direction: 'z', turbulence: '1', warp: '2.5', lacunarity: '2.3' }],
    ['veins-alternate', { direction: 'y', dimension: '2' }],
    ['fbm', { dimension: '2', octaves: '2.5', gain: '0.6' }],
    ['turbulence', { dimension: '1', lacunarity: '3' }],
    ['gnoise', { dimension: '2' }],
    ['vnoise', { dimension: '1' }],
  ];
  for (const [name, params] of variants) {
    const m = await instance();
    const t = T.byName(name);
    const state = { ...T.defaultState(t), width: 40, height: 24 };
    Object.assign(state.params, params);
    if (state.params.ramp) state.params.ramp[2].on = false;
    if (state.params.veins) state.params.veins[1].on = false;
    const file = path.join(work, `${name}-variant.exr`);
    runTool(state, file);
    check(`${name} with ${Object.keys(params).join(', ')} changed`, render(m, state), file);
  }
}

// The glow of the synthetic scene, at the tool's defaults.
{
  const m = await instance();
  const W = 96;
  const H = 64;
  const px = m._malloc(W * H * 16);
  m._kw_scene(W, H, px, W * H * 4);
  m.onGlowProgress = () => {};
  m.pollGlowInterrupt = () => 0;
  m._kw_glow(px, W, H, W * H * 4, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8, 0.5);
  const page = m.HEAPF32.slice(px >> 2, (px >> 2) + W * H * 4);
  const scene = path.join(work, 'scene.exr');
  const glow = path.join(work, 'glow.exr');
  execFileSync(kelrma, ['scene', '-W', String(W), '-H', String(H), '-o', scene]);
  execFileSync(kelrma, ['glow', scene, '-o', glow, '-q']);
  check('glow of the scene', page, glow);
}

// The glow by bands of rows, as the page's workers run it: each band from
// its rows grown by the kernel's reach, on its own module instance or all
// on one (the kernel kept between bands), equals the whole-image glow bit for
// bit, short last bands and bands thinner than the reach included.
{
  const W = 97;
  const H = 61;
  const cases = [
    { size: 0.2, hls: 0, bands: [61] },
    { size: 0.2, hls: 0, bands: [20, 20, 20, 1] },
    { size: 0.6, hls: 1, bands: [7, 30, 3, 21] },
    { size: 0.05, hls: 0, bands: Array(61).fill(1) },
    { size: 1.5, hls: 1, bands: [33, 28] },
  ];
  const glowArgs = (c) => [1, c.size, 0.2, 30, 0.4, c.hls, 0.25, 0.5, 0.8, 0.5];
  const sceneOf = (m) => {
    const p = m._malloc(W * H * 16);
    m._kw_scene(W, H, p, W * H * 4);
    const data = m.HEAPF32.slice(p >> 2, (p >> 2) + W * H * 4);
    m._free(p);
    return data;
  };
  for (const c of cases) {
    const whole = await instance();
    whole.onGlowProgress = () => {};
    whole.pollGlowInterrupt = () => 0;
    const scene = sceneOf(whole);
    const px = whole._malloc(W * H * 16);
    whole.HEAPF32.set(scene, px >> 2);
    whole._kw_glow(px, W, H, W * H * 4, ...glowArgs(c));
    const expected = whole.HEAPF32.slice(px >> 2, (px >> 2) + W * H * 4);
    for (const shared of [false, true]) {
      const one = shared ? await instance() : null;
      const got = new Float32Array(W * H * 4);
      let first = 0;
      let rcs = [];
      for (const count of c.bands) {
        const m = one || await instance();
        m.onGlowProgress = () => {};
        m.pollGlowInterrupt = () => 0;
        const r = m._kw_glow_reach(W, H, ...glowArgs(c));
        const s0 = Math.max(0, first - r);
        const s1 = Math.min(H, first + count + r);
        const src = m._malloc((s1 - s0) * W * 16);
        const out = m._malloc(count * W * 16);
        m.HEAPF32.set(scene.subarray(s0 * W * 4, s1 * W * 4), src >> 2);
        rcs.push(m._kw_glow_region(src, (s1 - s0) * W * 4, s0, s1 - s0, W, H, ...glowArgs(c),
          first, count, out, count * W * 4));
        got.set(m.HEAPF32.subarray(out >> 2, (out >> 2) + count * W * 4), first * W * 4);
        m._free(src);
        m._free(out);
        first += count;
      }
      rcs = [...new Set(rcs)];
      const d = firstDifference(got, expected);
      const ok = !d && rcs.length === 1 && rcs[0] === 0;
      if (!ok) ++failures;
      console.log(`${ok ? 'ok  ' : 'FAIL'} the glow at size ${c.size}${c.hls ? ', hls' : ''} in ` +
        `bands of ${[...new Set(c.bands)].join(', ')} rows${shared ? ' on one instance' : ''} ` +
        `equals the whole glow${ok ? '' : `: returned ${rcs}, ${d ? `sample ${d.index}: ` +
        `${d.a} against ${d.b}` : ''}`}`);
    }
  }
  // A band whose source rows stop short of its reach is refused.
  const m = await instance();
  m.onGlowProgress = () => {};
  m.pollGlowInterrupt = () => 0;
  const r = m._kw_glow_reach(W, H, ...glowArgs({ size: 0.2, hls: 0 }));
  const src = m._malloc(W * H * 16);
  const out = m._malloc(W * H * 16);
  const rc = m._kw_glow_region(src, W * H * 4, 20, 10, W, H, ...glowArgs({ size: 0.2, hls: 0 }),
    20, 10, out, W * H * 4);
  const ok = r > 0 && rc === -1;
  if (!ok) ++failures;
  console.log(`${ok ? 'ok  ' : 'FAIL'} a band without the rows within its reach is refused` +
    (ok ? '' : `: reach ${r}, returned ${rc}`));
}

// The fast glow for previews: not bit for bit, but within the library's
// stated bound of the exact glow (relative to each channel).
{
  const W = 120;
  const H = 80;
  for (const [size, hls] of [[0.2, 0], [0.5, 1], [1, 0]]) {
    const m = await instance();
    m.onGlowProgress = () => {};
    m.pollGlowInterrupt = () => 0;
    const args = [1, size, 0.2, 30, 0.4, hls, 0.25, 0.5, 0.8, 0.5];
    const a = m._malloc(W * H * 16);
    const b = m._malloc(W * H * 16);
    m._kw_scene(W, H, a, W * H * 4);
    m.HEAPF32.copyWithin(b >> 2, a >> 2, (a >> 2) + W * H * 4);
    m._kw_glow(a, W, H, W * H * 4, ...args);
    const rc = m._kw_glow_fft(b, W, H, W * H * 4, ...args);
    let worst = 0;
    for (let i = 0; i < W * H * 4; ++i) {
      const want = m.HEAPF32[(a >> 2) + i];
      const d = Math.abs(m.HEAPF32[(b >> 2) + i] - want);
      const rel = want !== 0 ? d / Math.abs(want) : d;
      if (!(rel <= worst)) worst = rel;
    }
    const ok = rc === 0 && worst <= 5e-4;
    if (!ok) ++failures;
    console.log(`${ok ? 'ok  ' : 'FAIL'} the fast glow at size ${size}${hls ? ', hls' : ''} is ` +
      `within 5e-4 of the exact one: ${worst.toExponential(2)}${rc ? `, returned ${rc}` : ''}`);
  }
}

// Sizes the buffer cannot hold: refused, and not one float written past it.
// A guard of known floats follows each buffer.
{
  const floats = 64;
  const guard = 4096;
  const cases = [
    // 32768 * 32768 * 4 floats is 2^32: zero in 32-bit arithmetic.
    ['kw_scene of 32768 x 32768', (m, p) => m._kw_scene(32768, 32768, p, floats)],
    ['kw_scene of 4 x 5 into 64 floats', (m, p) => m._kw_scene(4, 5, p, floats)],
    ['kw_render of 5 rows of 4 into 64 floats',
      (m, p, params) => m._kw_render(1, params, 64, 4, 8, 0, 0, 1, 1, 0, 0, 0, 5, p, floats)],
    ['kw_render of 65536 x 65536, one row',
      (m, p, params) => m._kw_render(7, params, 64, 65536, 65536, 0, 0, 1, 1, 0, 0, 0, 1, p,
        floats)],
    ['kw_render told a negative length',
      (m, p, params) => m._kw_render(7, params, 64, 2, 2, 0, 0, 1, 1, 0, 0, 0, 2, p, -1)],
    ['kw_glow of 4 x 5 over 64 floats',
      (m, p) => m._kw_glow(p, 4, 5, floats, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8, 0.5)],
    ['kw_glow_fft of 4 x 5 over 64 floats',
      (m, p) => m._kw_glow_fft(p, 4, 5, floats, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8, 0.5)],
    ['kw_glow_region of 4 x 5 into 64 floats',
      (m, p) => m._kw_glow_region(p, floats, 0, 1, 16, 5, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5,
        0.8, 0.5, 0, 5, p, floats)],
    ['kw_glow of 32768 x 32768 over 64 floats',
      (m, p) => m._kw_glow(p, 32768, 32768, floats, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8,
        0.5)],
    ['kw_render with too few parameters',
      (m, p, params) => m._kw_render(3, params, 27, 2, 2, 0, 0, 1, 1, 0, 0, 0, 2, p, floats)],
  ];
  for (const [label, call] of cases) {
    // A fresh instance each: a write out of bounds may leave one unusable.
    const m = await instance();
    m.onGlowProgress = () => {};
    m.pollGlowInterrupt = () => 0;
    const p = m._malloc((floats + guard) * 4);
    const params = m._malloc(64 * 4);
    m.HEAPF32.fill(0.5, params >> 2, (params >> 2) + 64);
    m.HEAPF32.fill(2, p >> 2, (p >> 2) + floats);
    m.HEAPF32.fill(-7, (p >> 2) + floats, (p >> 2) + floats + guard);
    let rc;
    let trap = null;
    try {
      rc = call(m, p, params);
    } catch (e) {
      trap = e.message;
    }
    const tail = m.HEAPF32.subarray((p >> 2) + floats, (p >> 2) + floats + guard);
    const past = tail.findIndex((v) => v !== -7);
    const ok = trap === null && rc < 0 && past < 0;
    if (!ok) ++failures;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${label} is refused` +
      (ok ? '' : `: returned ${rc}${trap ? `, trapped (${trap})` : ''}` +
        `${past >= 0 ? `, wrote ${past} floats past the buffer` : ''}`));
  }
}

// A glow whose working memory cannot be had (the heap stops at 2 GB): a
// 6000 x 6000 image at size 1 is refused as such, and the pixels are kept.
{
  const m = await instance();
  m.onGlowProgress = () => {};
  m.pollGlowInterrupt = () => 0;
  const W = 6000;
  const H = 6000;
  const n = W * H * 4;
  const p = m._malloc(n * 4);
  if (!p) {
    ++failures;
    console.log('FAIL a 6000 x 6000 image fits the heap');
  } else {
    m.HEAPF32.fill(3, p >> 2, (p >> 2) + n);
    const rc = m._kw_glow(p, W, H, n, 1, 1, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8, 0.5);
    const kept = m.HEAPF32.subarray(p >> 2, (p >> 2) + n).every((v) => v === 3);
    const ok = rc === -3 && kept;
    if (!ok) ++failures;
    console.log(`${ok ? 'ok  ' : 'FAIL'} a glow without room for its working memory says so` +
      (ok ? '' : `: returned ${rc}, pixels ${kept ? 'kept' : 'changed'}`));
    m._free(p);
  }
}

console.log(failures ? `${failures} failed` : 'all equal');
process.exit(failures ? 1 : 0);
