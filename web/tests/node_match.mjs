// Under Node, the wasm entry layer renders every texture at its defaults,
// flat and on the sphere, and the scene's glow, and each must equal the
// native `kelrma` output bit for bit.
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
  const rc = m._kw_render(t.id, pp, state.width, state.height, x0, y0, x1, y1, Number(state.z),
    state.sphere ? 1 : 0, 0, state.height, out);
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

// The glow of the synthetic scene, at the tool's defaults.
{
  const m = await instance();
  const W = 96;
  const H = 64;
  const px = m._malloc(W * H * 16);
  m._kw_scene(W, H, px);
  m.onGlowProgress = () => {};
  m.pollGlowInterrupt = () => 0;
  m._kw_glow(px, W, H, 1, 0.2, 0.2, 30, 0.4, 0, 0.25, 0.5, 0.8, 0.5);
  const page = m.HEAPF32.slice(px >> 2, (px >> 2) + W * H * 4);
  const scene = path.join(work, 'scene.exr');
  const glow = path.join(work, 'glow.exr');
  execFileSync(kelrma, ['scene', '-W', String(W), '-H', String(H), '-o', scene]);
  execFileSync(kelrma, ['glow', scene, '-o', glow, '-q']);
  check('glow of the scene', page, glow);
}

console.log(failures ? `${failures} failed` : 'all equal');
process.exit(failures ? 1 : 0);
