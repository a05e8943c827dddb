// The playground in headless Chromium, against the native `kelrma`:
// every texture (flat, and on the sphere for some) and the glow of the scene
// equal the tool's float EXR bit for bit; moving a control changes the image
// and the URL reopens it; dragging shows previews that keep up; Cancel stops
// every glow worker within a row's work; the page's kelrma command writes the
// page's image, its C++ call and its Python compute it; the narrow layout; a
// bad file or field gets a message and changes nothing. Screenshots go to
// OUT_DIR.
//
// Usage: node tests/browser.mjs SITE_DIR KELRMA WORK_DIR OUT_DIR [LIB_DIR INCLUDE_DIRS...]
// (LIB_DIR and the include folders enable the C++ call check, and the Python
// module beside LIB_DIR, when built, the Python check). No request may leave
// 127.0.0.1: every other one is refused and fails the run.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { firstDifference, readExr } from './exr.mjs';

const [site, kelrma, work, out, libDir, ...includes] = process.argv.slice(2)
  .map((p) => path.resolve(p));
mkdirSync(work, { recursive: true });
mkdirSync(out, { recursive: true });
const T = await import(path.join(site, 'js/textures.js'));

let failures = 0;
const results = [];
function report(ok, label, detail = '') {
  results.push({ ok, label });
  if (!ok) ++failures;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${label}${detail ? `: ${detail}` : ''}`);
}

// ---------------------------------------------------------------------------
// Server and browser

const servers = [];
async function serve(...extra) {
  const server = spawn(process.execPath, [path.join(path.dirname(new URL(import.meta.url).pathname),
    '../server.mjs'), site, '0', ...extra], { stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (d) => resolve(String(d).trim()));
    server.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
  });
}
const base = await serve();
const profile = mkdtempSync(path.join(os.tmpdir(), 'kelrma-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
  protocolTimeout: 120000,
});

// KELRMA_BROWSER_TESTS=REGEX runs only the sections whose names match.
const only = process.env.KELRMA_BROWSER_TESTS ? new RegExp(process.env.KELRMA_BROWSER_TESTS)
  : null;
async function section(name, body) {
  if (!only || only.test(name)) await body();
}

const outside = [];
async function openPage(hash = '', query = '', origin = base, viewport = { width: 1280,
  height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  // Every drawing on the view's canvas, timed: what the viewer sees, whatever
  // the page's own bookkeeping says.
  await page.evaluateOnNewDocument(() => {
    window.canvasDraws = [];
    const P = CanvasRenderingContext2D.prototype;
    for (const name of ['putImageData', 'drawImage']) {
      const f = P[name];
      P[name] = function draw(...a) {
        if (this.canvas.id === 'canvas') {
          window.canvasDraws.push({ t: performance.now(), w: this.canvas.width });
        }
        return f.apply(this, a);
      };
    }
  });
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const u = new URL(req.url());
    if (['data:', 'blob:'].includes(u.protocol) || u.hostname === '127.0.0.1') req.continue();
    else {
      outside.push(req.url());
      req.abort();
    }
  });
  page.on('pageerror', (e) => report(false, 'page error', e.message));
  await page.goto(`${origin}${query}${hash ? `#${hash}` : ''}`);
  await page.waitForFunction(() => window.kelrmaPlayground && window.kelrmaPlayground.last &&
    !window.kelrmaPlayground.busy, { timeout: 60000 });
  return page;
}
const idle = (page) => page.evaluate(async () => {
  await new Promise((r) => requestAnimationFrame(() => r()));
  await window.kelrmaPlayground.idle();
});
async function floats(page) {
  const b64 = await page.evaluate(() => window.kelrmaPlayground.floatsBase64());
  const bytes = Buffer.from(b64, 'base64');
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
}
const hashOf = (page) => page.evaluate(() => location.hash.slice(1));

// Starts a new glow by changing its hue, cancels it once it is past 10 %,
// and waits for the page to settle; returns the page's record of that glow.
async function cancelGlowPartWay(page, hue) {
  await page.$eval('input.num[data-key="hue"]', (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('change'));
  }, hue);
  await page.waitForFunction(() => document.getElementById('progress').value >= 10,
    { timeout: 60000, polling: 5 });
  await page.click('#cancel');
  await page.waitForFunction(() => !window.kelrmaPlayground.busy, { timeout: 60000 });
  return page.evaluate(() => window.kelrmaPlayground.glow);
}

// Runs a command line as the page gives it (single quotes only).
function runCommand(cmd) {
  for (const part of cmd.split(' && ')) {
    const words = part.match(/'[^']*'|\S+/g).map((a) => a.replace(/^'(.*)'$/, '$1'));
    if (words[0] !== 'kelrma') throw new Error(`not a kelrma command: ${part}`);
    const quiet = words[1] === 'scene' ? [] : ['-q'];
    execFileSync(kelrma, [...words.slice(1), ...quiet], { cwd: work, stdio: 'inherit' });
  }
}
function withOutput(cmd, file) {
  return cmd.replace(/ -o \S+/g, (m, offset) => (offset === cmd.lastIndexOf(' -o ') ? ` -o ${file}` : m));
}
function compare(label, page, file) {
  const d = firstDifference(page, readExr(file).rgba);
  report(!d, label, d ? `sample ${d.index}: page ${d.a}, kelrma ${d.b}` : '');
  return !d;
}

// The page's C++ call, in a loop over the pixels, compiled against the
// native library: its image must be the page's.
async function checkCppCall(page, label, name) {
  if (!libDir) return;
  const call = await page.evaluate(() => window.kelrmaPlayground.cppCall());
  const st = (await page.evaluate(() => window.kelrmaPlayground.state())).tex;
  const src = path.join(work, `${name}.cpp`);
  writeFileSync(src, '#include <algorithm>\n#include <cmath>\n#include <cstdio>\n' +
    `#include "KELRmaShaders.h"\nint main() {\n` +
    `  for (int py = 0; py < ${st.height}; ++py)\n  for (int px = 0; px < ${st.width}; ++px) {\n` +
    `${call.split('\n').map((l) => `    ${l}`).join('\n')}\n` +
    `    float rgba[4] = {colour.r, colour.g, colour.b, 1.0f};\n` +
    `    std::fwrite(rgba, sizeof rgba, 1, stdout);\n  }\n}\n`);
  const exe = path.join(work, name);
  execFileSync('g++', ['-std=c++17', '-O1', src, '-o', exe, ...includes.map((i) => `-I${i}`),
    `-L${libDir}`, `-Wl,-rpath,${libDir}`, '-lKELRmaShaders']);
  const bytes = execFileSync(exe, { maxBuffer: 1 << 26 });
  const native = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4);
  const d = firstDifference(await floats(page), Float32Array.from(native));
  report(!d, label, d ? JSON.stringify(d) : '');
}

// The page's Python, run with the module of the native build (beside
// LIB_DIR: build/ci/python) when it was built; `before` is Python that sets
// up what the page's text expects, `result` the name of the array it makes.
const pythonDir = libDir && path.resolve(libDir, '../python');
const havePython = pythonDir && existsSync(path.join(pythonDir, 'kelrmashaders'));
function runPython(code, before, result, name) {
  const src = path.join(work, `${name}.py`);
  writeFileSync(src, `import sys\nimport numpy as np\n${before}\n${code}\n` +
    `sys.stdout.buffer.write(np.ascontiguousarray(${result}, dtype=np.float32).tobytes())\n`);
  const bytes = execFileSync('/usr/bin/python3', [src], { maxBuffer: 1 << 28,
    env: { ...process.env, PYTHONPATH: pythonDir } });
  return Float32Array.from(new Float32Array(bytes.buffer, bytes.byteOffset, bytes.byteLength / 4));
}
async function checkPython(page, label, name, before = '', result = 'image') {
  if (!havePython) {
    report(true, `${label}: skipped, no Python module in ${pythonDir}`);
    return;
  }
  const code = await page.evaluate(() => window.kelrmaPlayground.python());
  const d = firstDifference(await floats(page), runPython(code, before, result, name));
  report(!d, label, d ? JSON.stringify(d) : '');
}

try {
  // -------------------------------------------------------------------------
  // Every texture, through the page's own command line.
  const small = { width: 48, height: 40 };
  await section('textures', async () => {
    const cases = T.TEXTURES.map((t) => ({ t, sphere: false }))
      .concat(['chessboard', 'marble', 'fbm'].map((n) => ({ t: T.byName(n), sphere: true })));
    for (const { t, sphere } of cases) {
      const state = { ...T.defaultState(t), ...small, sphere };
      const page = await openPage(T.encodeState(state, null));
      const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
      const file = path.join(work, `${t.name}${sphere ? '-sphere' : ''}.exr`);
      runCommand(withOutput(cmd, file));
      compare(`${t.name}${sphere ? ' on the sphere' : ''} equals kelrma`, await floats(page), file);
      if (sphere) {
        await checkCppCall(page, `the C++ call of ${t.name} on the sphere computes the page's image`,
          `${t.name}-sphere`);
      } else {
        await checkPython(page, `the Python of ${t.name} computes the page's image`,
          `${t.name}-py`);
      }
      const zoom = await page.evaluate(() => window.kelrmaPlayground.zoom);
      if (!sphere && t.name === 'marble') {
        report(zoom >= 1 && Number.isInteger(zoom), 'a small image is shown at a whole zoom',
          `${zoom}`);
      }
      await page.close();
    }
  });

  // -------------------------------------------------------------------------
  // One page, one set of workers, textures picked in turn: value noise after
  // gradient noise still gets the table of a fresh process.
  await section('table-order', async () => {
    const page = await openPage(T.encodeState({ ...T.defaultState(T.byName('gnoise')), ...small },
      null));
    for (const name of ['vnoise', 'marble', 'vnoise', 'gnoise']) {
      await page.select('#texture', name);
      await idle(page);
      const st = (await page.evaluate(() => window.kelrmaPlayground.state())).tex;
      const file = path.join(work, `picked-${name}.exr`);
      runCommand(withOutput(T.kelrmaCommand(st), file));
      compare(`${name} picked after other noises equals kelrma`, await floats(page), file);
    }
    await page.close();
  });

  // -------------------------------------------------------------------------
  // A hand-edited link: what the controls could not have made takes its
  // default, the rest is kept.
  await section('bad-link', async () => {
    const bad = { texture: 'fbm', width: 1e9, height: 40, z: 'nan', region: ['0', '0', '0', '1'],
      params: { octaves: 'abc', gain: '0.7', dimension: '9', lacunarity: { x: 1 } } };
    const page = await openPage(new URLSearchParams({ s: JSON.stringify({ v: 1, tex: bad,
      glow: { size: '1e99', hue: '90', sceneWidth: -4 } }) }).toString());
    const st = await page.evaluate(() => window.kelrmaPlayground.state());
    const d = T.defaultState(T.byName('fbm'));
    const p = st.tex.params;
    report(p.octaves === d.params.octaves && p.gain === '0.7' && p.dimension === '3' &&
      p.lacunarity === '2' && st.tex.width === 512 && st.tex.height === 40 &&
      st.tex.z === d.z && st.tex.region.join(',') === d.region.join(',') &&
      st.glow.size === '0.2' && st.glow.hue === '90' && st.glow.sceneWidth === 640,
    'a link with bad values opens with the defaults for them', JSON.stringify(st.tex));
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Controls, the URL, panning, the C++ call: on veins-alternate.
  await section('controls', async () => {
    const page = await openPage('', '?workers=3');
    await page.select('#texture', 'veins-alternate');
    await idle(page);
    const before = await floats(page);
    const setNumber = async (key, value) => {
      await page.$eval(`input.num[data-key="${key}"]`, (e, v) => {
        e.value = v;
        e.dispatchEvent(new Event('change'));
      }, value);
      await idle(page);
    };
    await setNumber('warp', '1.7');
    await setNumber('width', '64');
    await setNumber('height', '56');
    const moved = await floats(page);
    report(before.length !== moved.length || firstDifference(before, moved) !== null,
      'moving a control changes the image');
    const state = await page.evaluate(() => window.kelrmaPlayground.state());
    report(state.tex.params.warp === '1.7' && state.tex.width === 64, 'the state follows the controls');

    // Drag to pan, wheel to zoom: the region moves and the image with it.
    const box = await (await page.$('#canvas')).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 10, { steps: 4 });
    await page.mouse.up();
    await idle(page);
    await page.mouse.wheel({ deltaY: -100 });
    await idle(page);
    const region = (await page.evaluate(() => window.kelrmaPlayground.state())).tex.region;
    report(region.join(',') !== '0,0,8,8', 'dragging and the wheel move the region',
      region.join(','));
    // A colour and a vein switched off: the command and the call carry both.
    await page.$eval('input[data-key="background"]', (e) => {
      e.value = '#d8e4f0';
      e.dispatchEvent(new Event('input'));
    });
    await page.$eval('input[data-key="veins1.on"]', (e) => e.click());
    await idle(page);
    const panned = await floats(page);
    const hash = await hashOf(page);

    // The link reopens the same view, in a fresh page.
    const again = await openPage(hash);
    const reopened = await floats(again);
    report(firstDifference(panned, reopened) === null, 'the URL reopens the same image');
    await again.close();

    // The kelrma command of the changed view writes the page's image.
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    const file = path.join(work, 'changed.exr');
    runCommand(withOutput(cmd, file));
    compare('the kelrma command of a changed view writes the page\'s image', panned, file);

    // The C++ call, compiled against the native library, computes it too.
    await checkCppCall(page, 'the C++ call computes the page\'s image', 'call');
    await checkPython(page, 'the Python of a changed view computes the page\'s image', 'changed');
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Dragging a ramp key moves its position and changes the image.
  await section('ramp', async () => {
    const page = await openPage(T.encodeState({ ...T.defaultState(T.byName('marble')), ...small },
      null));
    const before = await floats(page);
    const handle = await page.$('.rampbar .handle[data-key="ramp2.handle"]');
    const hb = await handle.boundingBox();
    const bar = await (await page.$('.rampbar')).boundingBox();
    await page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
    await page.mouse.down();
    await page.mouse.move(bar.x + bar.width * 0.8, hb.y + hb.height / 2, { steps: 5 });
    await page.mouse.up();
    await idle(page);
    const at = (await page.evaluate(() => window.kelrmaPlayground.state())).tex.params.ramp[2].at;
    report(Math.abs(Number(at) - 0.8) < 0.02, 'dragging a ramp key moves it', `to ${at}`);
    report(firstDifference(before, await floats(page)) !== null, 'and changes the image');
    await page.close();
  });

  // -------------------------------------------------------------------------
  // A render that would take over 100 ms shows a low-resolution pass first,
  // and a change while it runs restarts it: the image is the last state's.
  // 1024 x 1024 at 8 octaves, so that one worker's estimate stays over 100 ms
  // on a fast machine too (at 768 x 768 one run here estimated under it and
  // showed no preview).
  await section('restart', async () => {
    const marble = { ...T.defaultState(T.byName('marble')), width: 1024, height: 1024 };
    marble.params.octaves = '8';
    const page = await openPage(T.encodeState(marble, null), '?workers=1');
    const before = await page.evaluate(() => ({ p: window.kelrmaPlayground.previews,
      r: window.kelrmaPlayground.renders }));
    const setOctaves = (v) => page.$eval('input.num[data-key="octaves"]', (e, x) => {
      e.value = x;
      e.dispatchEvent(new Event('change'));
    }, v);
    await setOctaves('7');
    await new Promise((r) => setTimeout(r, 40));
    await setOctaves('6');
    await idle(page);
    const after = await page.evaluate(() => ({ p: window.kelrmaPlayground.previews,
      r: window.kelrmaPlayground.renders, octaves: window.kelrmaPlayground.last.state.params.octaves }));
    report(after.p > before.p, 'a slow render shows a low-resolution pass first');
    report(after.r === before.r + 1 && after.octaves === '6',
      'a change during a render restarts it', JSON.stringify({ before, after }));
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    runCommand(withOutput(cmd, 'restarted.exr'));
    compare('the restarted render equals kelrma', await floats(page),
      path.join(work, 'restarted.exr'));
    await page.close();
  });


  // -------------------------------------------------------------------------
  // A phone's width: the controls and the view stacked, the image the
  // page's width, nothing scrolling sideways.
  await section('narrow', async () => {
    const page = await openPage(T.encodeState(T.defaultState(T.byName('marble')), null), '', base,
      { width: 390, height: 844, isMobile: true, hasTouch: true });
    const m = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
      return { scroll: document.scrollingElement.scrollWidth, inner: window.innerWidth,
        canvas: box('canvas'), controls: box('controls'), view: box('view') };
    });
    report(m.scroll <= 390 && m.inner <= 390, 'at 390 px nothing scrolls sideways',
      `${m.scroll}, ${m.inner}`);
    report(m.canvas.width >= 300 && m.canvas.right <= 390,
      'at 390 px the image takes the width', JSON.stringify(m.canvas));
    report(m.controls.top >= m.view.bottom - 1 && m.controls.width >= 300,
      'at 390 px the controls are below the view, as wide', JSON.stringify(m.controls));
    await page.screenshot({ path: path.join(out, 'narrow.png'), fullPage: true });
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Dragging a slider at 1024 x 1024: previews that keep up while it moves,
  // then the full image of where it stopped.
  await section('drag-preview', async () => {
    const marble = { ...T.defaultState(T.byName('marble')), width: 1024, height: 1024 };
    marble.params.octaves = '8';
    const page = await openPage(T.encodeState(marble, null));
    const slider = await page.$('input[type="range"][data-key="z"]');
    const b = await slider.boundingBox();
    // The thumb is at 0.3 of -4..4.
    const y = b.y + b.height / 2;
    const x = b.x + b.width * (4.3 / 8);
    await page.mouse.move(x, y);
    await page.evaluate(() => { window.canvasDraws = []; });
    const t0 = await page.evaluate(() => performance.now());
    await page.mouse.down();
    for (let i = 1; i <= 40; ++i) {
      await page.mouse.move(x + i, y);
      await new Promise((r) => setTimeout(r, 40));
    }
    const t1 = await page.evaluate(() => performance.now());
    await page.mouse.up();
    await idle(page);
    const draws = await page.evaluate(() => window.canvasDraws);
    const during = draws.filter((d) => d.t <= t1).map((d) => d.t);
    let gap = during.length ? during[0] - t0 : t1 - t0;
    for (let i = 1; i < during.length; ++i) gap = Math.max(gap, during[i] - during[i - 1]);
    gap = Math.max(gap, t1 - (during.length ? during[during.length - 1] : t0));
    report(during.length >= 5 && gap < 300,
      'while a slider is dragged at 1024 x 1024 the image keeps up',
      `${during.length} images in ${(t1 - t0).toFixed(0)} ms, longest wait ${gap.toFixed(0)} ms ` +
      `(at ${during.map((t) => (t - t0).toFixed(0)).join(' ')})`);
    const last = await page.evaluate(() => ({ w: window.kelrmaPlayground.last.width,
      z: window.kelrmaPlayground.last.state.z, now: window.kelrmaPlayground.state().tex.z }));
    report(last.w === 1024 && last.z === last.now && Number(last.z) > 0.3,
      'and when it stops, the full image of where it stopped', JSON.stringify(last));
    await page.close();
  });

  // -------------------------------------------------------------------------
  // A bad field: a message with the valid range, over the view (which does
  // not move), until the field is fixed or the message dismissed.
  await section('bad-field', async () => {
    const page = await openPage(T.encodeState({ ...T.defaultState(T.byName('marble')), ...small },
      null));
    const at = async () => (await (await page.$('#canvas')).boundingBox()).y;
    const y0 = await at();
    const setField = (v) => page.$eval('input.num[data-key="octaves"]', (e, x) => {
      e.value = x;
      e.dispatchEvent(new Event('change'));
    }, v);
    await setField('40');
    const msg = await page.$eval('#message-text', (e) => e.textContent);
    report(/octaves/.test(msg) && /from 0 to 32/.test(msg),
      'a bad field gets a message with its valid range', msg);
    report(await at() === y0, 'the message does not move the view');
    await page.screenshot({ path: path.join(out, 'bad-field.png') });
    await setField('4');
    await idle(page);
    report(await page.$eval('#message', (e) => e.hidden), 'fixing the field takes the message away');
    await setField('-1');
    await page.click('#message-close');
    report(await page.$eval('#message', (e) => e.hidden), 'a message goes when dismissed');
    // Words, and the turbulence switch as a checkbox.
    const names = await page.$$eval('#texture-params .name', (l) => l.map((e) => e.textContent));
    report(names.includes('feature size') && !names.some((n) => /[a-z][A-Z]/.test(n)),
      'the controls are labelled in words', names.join(', '));
    const before = await floats(page);
    await page.$eval('input[type="checkbox"][data-key="turbulence"]', (e) => e.click());
    await idle(page);
    const st = await page.evaluate(() => window.kelrmaPlayground.state().tex.params.turbulence);
    report(st === '0' && firstDifference(before, await floats(page)) !== null,
      'the turbulence checkbox switches it off', st);
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    runCommand(withOutput(cmd, 'fbm-marble.exr'));
    compare('and the image is kelrma\'s', await floats(page), path.join(work, 'fbm-marble.exr'));
    await page.close();
  });

  // -------------------------------------------------------------------------
  // The glow of the synthetic scene.
  await section('glow-scene', async () => {
    const glow = { source: 'scene', sceneWidth: 160, sceneHeight: 90, shown: true };
    const page = await openPage(T.encodeState(T.defaultState(T.TEXTURES[1]), glow));
    const last = await page.evaluate(() => window.kelrmaPlayground.last.kind);
    report(last === 'glow', 'the page opens on the glow from its URL');
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    // The page's glow, in bands on its workers, against kelrma's on one thread.
    runCommand(`${withOutput(cmd, 'glow.exr')} --threads 1`);
    const bands = await page.evaluate(() => window.kelrmaPlayground.glow);
    report(bands.bands > 1 && bands.workers > 1, 'the page glows in bands on several workers',
      JSON.stringify(bands));
    compare('the glow of the scene equals kelrma\'s on one thread', await floats(page),
      path.join(work, 'glow.exr'));
    // The page's Python glows the scene kelrma wrote to the same bits.
    const scene = readExr(path.join(work, 'scene.exr'));
    writeFileSync(path.join(work, 'scene.f32'), Buffer.from(scene.rgba.buffer));
    await checkPython(page, 'the Python of the glow computes the page\'s image', 'glow',
      `image = np.fromfile(${JSON.stringify(path.join(work, 'scene.f32'))}, dtype=np.float32)` +
      `.reshape(${scene.height}, ${scene.width}, 4)`, 'glowed');
    await page.screenshot({ path: path.join(out, 'glow.png') });
    await page.click('#copy-command');
    const sourceBefore = await page.$eval('#glow-source', (e) => e.textContent);

    // A PNG picked through the file control: decoded by the browser, sRGB
    // to linear as the tool reads it.
    execFileSync(kelrma, ['scene', '-W', '64', '-H', '40', '-o', path.join(work, 'lights.png')]);
    const input = await page.$('#file');
    await input.uploadFile(path.join(work, 'lights.png'));
    await page.waitForFunction(() => window.kelrmaPlayground.last.width === 64 &&
      !window.kelrmaPlayground.busy, { timeout: 30000 });
    const source = await page.evaluate(() => ({ text: document.getElementById('glow-source')
      .textContent, copied: document.getElementById('copied').value,
    disabled: [...document.querySelectorAll('#scene-size input')].every((e) => e.disabled) }));
    report(/scene \(160 × 90\)/.test(sourceBefore) && /lights\.png \(64 × 40\)/.test(source.text),
      'the glow\'s source is shown', `${sourceBefore} / ${source.text}`);
    report(source.disabled && source.copied === '',
      'with a file as the source the scene\'s size is off and the copy box cleared',
      JSON.stringify(source));
    const pngCmd = await page.evaluate(() => window.kelrmaPlayground.command());
    report(pngCmd.startsWith('kelrma glow lights.png'), 'the command names the picked file', pngCmd);
    runCommand(withOutput(pngCmd, 'lights-glow.exr'));
    compare('the glow of a picked PNG equals kelrma', await floats(page),
      path.join(work, 'lights-glow.exr'));

    // Bad files: a message, and nothing changes.
    const shown = await floats(page);
    const hashBefore = await hashOf(page);
    const textFile = path.join(work, 'notes.png');
    writeFileSync(textFile, 'not an image at all\n');
    await input.uploadFile(textFile);
    await page.waitForFunction(() => document.getElementById('message-text').textContent !== '',
      { timeout: 10000 });
    const msg1 = await page.$eval('#message-text', (e) => e.textContent);
    report(/not a PNG or JPEG/.test(msg1), 'a file that is not an image gets a message', msg1);
    // A PNG header of 20000 x 8 pixels: over the tool's limit, refused
    // before anything is decoded.
    const big = Buffer.alloc(33);
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]).copy(big);
    big.write('IHDR', 12, 'latin1');
    big.writeUInt32BE(20000, 16);
    big.writeUInt32BE(8, 20);
    big[24] = 8;
    big[25] = 6;
    await page.evaluate((b) => window.kelrmaPlayground.useFile('huge.png', b), [...big]);
    const msg2 = await page.$eval('#message-text', (e) => e.textContent);
    report(/20000 x 8 pixels: images are limited to 16384/.test(msg2),
      'an image over the size limit gets a message', msg2);
    const after = await floats(page);
    report(firstDifference(shown, after) === null && (await hashOf(page)) === hashBefore,
      'a bad file changes nothing');
    await page.close();
  });

  // -------------------------------------------------------------------------
  // A glow refused for its memory (each worker's heap stops at 2 GB; at size
  // 1 the kernel of an 8000 x 8000 image does not fit): a message that says
  // so, and the last glowed image is kept.
  await section('refused-glow', async () => {
    const glow = { source: 'scene', sceneWidth: 160, sceneHeight: 90, shown: true, size: '1' };
    const page = await openPage(T.encodeState(T.defaultState(T.TEXTURES[1]), glow));
    const before = await floats(page);
    const big = path.join(work, 'big.png');
    execFileSync(kelrma, ['scene', '-W', '8000', '-H', '8000', '-o', big]);
    await page.$eval('#glow-status', (e) => { e.textContent = ''; });
    await (await page.$('#file')).uploadFile(big);
    await page.waitForFunction(() => !window.kelrmaPlayground.busy &&
      (document.getElementById('message-text').textContent !== '' ||
       /glowed/.test(document.getElementById('glow-status').textContent)),
    { timeout: 240000, polling: 200 });
    const msg = await page.$eval('#message-text', (e) => e.textContent);
    const status = await page.$eval('#glow-status', (e) => e.textContent);
    report(/8000 × 8000 is too large for the glow at size 1/.test(msg) && !/glowed/.test(status),
      'a glow refused for its memory gets a message, not a success', `"${msg}" / "${status}"`);
    const last = await page.evaluate(() => window.kelrmaPlayground.last.width);
    report(last === 160 && firstDifference(before, await floats(page)) === null,
      'and the last glowed image is kept');
    await page.screenshot({ path: path.join(out, 'refused-glow.png') });
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Dragging a glow slider with the fast preview on: fast glows while it
  // moves, then the exact glow of where it stopped (kelrma's bits).
  await section('fast-preview', async () => {
    const glow = { source: 'scene', sceneWidth: 1280, sceneHeight: 720, shown: true, size: '0.5',
      fast: true };
    const page = await openPage(T.encodeState(T.defaultState(T.TEXTURES[1]), glow));
    const exactMs = (await page.evaluate(() => window.kelrmaPlayground.glow)).ms;
    const slider = await page.$('input[type="range"][data-key="hue"]');
    const b = await slider.boundingBox();
    const y = b.y + b.height / 2;
    const x = b.x + b.width * (30 / 360);
    await page.mouse.move(x, y);
    const before = await page.evaluate(() => window.kelrmaPlayground.fastPreviews);
    await page.evaluate(() => { window.canvasDraws = []; });
    const t0 = await page.evaluate(() => performance.now());
    await page.mouse.down();
    for (let i = 1; i <= 40; ++i) {
      await page.mouse.move(x + 2 * i, y);
      await new Promise((r) => setTimeout(r, 60));
    }
    const t1 = await page.evaluate(() => performance.now());
    const during = (await page.evaluate(() => window.canvasDraws)).filter((d) => d.t <= t1).length;
    const fast = (await page.evaluate(() => window.kelrmaPlayground.fastPreviews)) - before;
    await page.mouse.up();
    await idle(page);
    report(fast >= 2 && during >= 2, 'while a glow slider is dragged the fast glow is shown',
      `${fast} fast glows, ${during} images in ${(t1 - t0).toFixed(0)} ms; the exact glow took ` +
      `${exactMs.toFixed(0)} ms`);
    const hue = await page.evaluate(() => window.kelrmaPlayground.last.state.hue);
    const now = await page.evaluate(() => window.kelrmaPlayground.state().glow.hue);
    report(hue === now && Number(hue) > 30, 'and the exact glow of where it stopped follows',
      `${hue} / ${now}`);
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    runCommand(withOutput(cmd, 'fast-then-exact.exr'));
    compare('the glow after the fast previews equals kelrma', await floats(page),
      path.join(work, 'fast-then-exact.exr'));
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Cancel: a glow large enough to take a while, cancelled part way.
  await section('cancel', async () => {
    const glow = { source: 'scene', sceneWidth: 1600, sceneHeight: 900, shown: true, size: '0.4' };
    const page = await openPage(T.encodeState(T.defaultState(T.TEXTURES[1]), glow));
    const full = await page.evaluate(() => window.kelrmaPlayground.glow);
    const isolated = await page.evaluate(() => window.kelrmaPlayground.crossOriginIsolated);
    report(isolated, 'the served page is cross-origin isolated (Cancel reaches the library)');
    const shown = await floats(page);
    const canvasBefore = await page.$eval('#canvas', (c) => c.toDataURL());
    const g = await cancelGlowPartWay(page, '200');
    const late = g.seenAt - g.cancelAt;
    const tail = g.stoppedAt - g.seenAt;
    report(g.cancelled && g.lastPercent < 100, 'Cancel stops the glow',
      `at ${g.lastPercent.toFixed(1)} %`);
    // Each worker sees the flag at its next poll (one row of its band later
    // at most, plus a little timer slack) and returns without another row.
    report(late <= g.longestRowMs + 10 && tail <= g.longestRowMs,
      'Cancel is answered within one row\'s work',
      `seen ${late.toFixed(1)} ms after the click, stopped ${tail.toFixed(1)} ms later; ` +
      `longest row ${g.longestRowMs.toFixed(1)} ms; full glow ${full.ms.toFixed(0)} ms`);
    const after = await floats(page);
    const canvasAfter = await page.$eval('#canvas', (c) => c.toDataURL());
    report(firstDifference(shown, after) === null && canvasBefore === canvasAfter,
      'a cancelled glow leaves the image shown');
    await page.close();
  });

  // -------------------------------------------------------------------------
  // A bare static host (no isolation headers): Cancel stops the worker, and
  // the next glow runs in a fresh one.
  await section('plain-host', async () => {
    const plain = await serve('plain');
    const glow = { source: 'scene', sceneWidth: 1600, sceneHeight: 900, shown: true, size: '0.4' };
    const page = await openPage(T.encodeState(T.defaultState(T.TEXTURES[1]), glow), '', plain);
    report(!(await page.evaluate(() => window.kelrmaPlayground.crossOriginIsolated)),
      'a bare host serves the page without isolation');
    const g = await cancelGlowPartWay(page, '120');
    report(g.cancelled && g.byRestart, 'without isolation Cancel stops the glow\'s worker');
    // A JPEG made by the browser, glowed in the fresh worker.
    const jpeg = await page.evaluate(async () => {
      const c = new OffscreenCanvas(48, 32);
      const g2 = c.getContext('2d');
      g2.fillStyle = '#203050';
      g2.fillRect(0, 0, 48, 32);
      g2.fillStyle = '#ffffff';
      g2.fillRect(20, 12, 6, 6);
      const blob = await c.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
      return [...new Uint8Array(await blob.arrayBuffer())];
    });
    await page.evaluate((b) => window.kelrmaPlayground.useFile('photo.jpg', b), jpeg);
    await page.waitForFunction(() => window.kelrmaPlayground.last.width === 48 &&
      !window.kelrmaPlayground.busy, { timeout: 30000 });
    const cmd = await page.evaluate(() => window.kelrmaPlayground.command());
    report(/^# photo\.jpg saved as PNG first[^\n]*\nkelrma glow photo\.png /.test(cmd),
      'a JPEG is glowed, and its command names the PNG kelrma would read', cmd.split('\n')[0]);
    await page.close();
  });

  // -------------------------------------------------------------------------
  // Screenshots to look at: a texture, the sphere.
  await section('screenshots', async () => {
    const page = await openPage(T.encodeState({ ...T.defaultState(T.byName('veins-alternate')) },
      null));
    await page.screenshot({ path: path.join(out, 'page.png') });
    await page.close();
    const sphere = await openPage(T.encodeState({ ...T.defaultState(T.byName('marble')),
      sphere: true }, null));
    await sphere.screenshot({ path: path.join(out, 'sphere.png') });
    await sphere.close();
  });

  report(outside.length === 0, 'no request left 127.0.0.1', outside.join(' '));
} catch (e) {
  report(false, 'the run', e.stack || String(e));
} finally {
  await browser.close();
  for (const server of servers) server.kill();
  rmSync(profile, { recursive: true, force: true });
}

console.log(failures ? `${failures} of ${results.length} checks failed` :
  `all ${results.length} checks passed`);
process.exit(failures ? 1 : 0);
