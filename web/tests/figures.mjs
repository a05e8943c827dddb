// The playground's figures in headless Chromium: time to the first image
// after load (default view: marble, 512 x 512), and the re-render of a
// 512 x 512 marble at 8 octaves with one worker and with all of them.
// Medians of five. Usage: node tests/figures.mjs SITE_DIR [SCREENSHOT_DIR]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

const [site, shots] = process.argv.slice(2).map((p) => path.resolve(p));
const T = await import(path.join(site, 'js/textures.js'));
const here = path.dirname(new URL(import.meta.url).pathname);
const server = spawn(process.execPath, [path.join(here, '../server.mjs'), site, '0'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((r) => server.stdout.once('data', (d) => r(String(d).trim())));
const profile = mkdtempSync(path.join(os.tmpdir(), 'kelrma-chromium-'));
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args });
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function open(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 860 });
  await page.goto(url);
  await page.waitForFunction(() => window.kelrmaPlayground && window.kelrmaPlayground.last &&
    !window.kelrmaPlayground.busy, { timeout: 60000 });
  return page;
}

try {
  const first = [];
  const preview = [];
  for (let i = 0; i < 5; ++i) {
    const page = await open(`${base}`);
    const h = await page.evaluate(() => ({ f: window.kelrmaPlayground.firstImageMs,
      p: window.kelrmaPlayground.firstPreviewMs, w: window.kelrmaPlayground.workers }));
    first.push(h.f);
    if (h.p !== null) preview.push(h.p);
    if (i === 0) console.log(`workers by default: ${h.w}`);
    await page.close();
  }
  console.log(`first image after load: ${median(first).toFixed(0)} ms` +
    (preview.length ? ` (low-resolution preview at ${median(preview).toFixed(0)} ms)` : ''));

  const marble = { ...T.defaultState(T.byName('marble')), width: 512, height: 512 };
  marble.params.octaves = '8';
  for (const workers of [1, 8]) {
    const page = await open(`${base}?workers=${workers}#${T.encodeState(marble, null)}`);
    const pass = [];
    const shown = [];
    for (let i = 0; i < 6; ++i) {
      await page.$eval('input.num[data-key="z"]', (e, v) => {
        e.value = v;
        e.dispatchEvent(new Event('change'));
      }, String(0.3 + 0.01 * (i + 1)));
      await page.evaluate(async () => {
        await new Promise((r) => requestAnimationFrame(() => r()));
        await window.kelrmaPlayground.idle();
      });
      const l = await page.evaluate(() => ({ ms: window.kelrmaPlayground.last.ms,
        shown: window.kelrmaPlayground.last.shownMs }));
      if (i > 0) {  // the first re-render calibrates the preview estimate
        pass.push(l.ms);
        shown.push(l.shown);
      }
    }
    console.log(`512 x 512 marble, 8 octaves, ${workers} worker(s): full pass ` +
      `${median(pass).toFixed(0)} ms, change to final image ${median(shown).toFixed(0)} ms`);
    await page.close();
  }

  if (shots) {
    const shot = async (name, hash, query = '') => {
      const page = await open(`${base}${query}#${hash}`);
      await page.click('#copy-command');
      await page.screenshot({ path: path.join(shots, name) });
      await page.close();
    };
    await shot('playground-marble.png', T.encodeState(T.defaultState(T.byName('marble')), null));
    await shot('playground-sphere.png', T.encodeState({ ...T.defaultState(T.byName('veins')),
      sphere: true }, null));
    await shot('playground-glow.png', T.encodeState(T.defaultState(T.byName('marble')),
      { shown: true, exposure: '1' }));
  }
} finally {
  await browser.close();
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
