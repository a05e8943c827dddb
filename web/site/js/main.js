// The playground page: controls, the texture and glow views, reproducing a
// view and the URL that holds the whole state.
import * as T from './textures.js';
import { checkImageHeader } from './imagefile.js';
import { GlowPool } from './glow_pool.js';
import { RenderPool } from './pool.js';
import { toImageData } from './display.js';

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const e = Object.assign(document.createElement(tag), props);
  for (const c of children) e.append(c);
  return e;
};

const query = new URLSearchParams(location.search);
const MAX_WORKERS = 8;
const workerCount = Math.max(1, Math.min(MAX_WORKERS,
  Number(query.get('workers')) || navigator.hardwareConcurrency || 4));
const { MAX_VIEW_SIDE } = T;

// Glow parameters with the defaults and ranges of `kelrma glow`.
const GLOW_PARAMS = [
  { key: 'threshold', opt: '--threshold', def: 1, min: -1e30, max: 1e30, lo: 0, hi: 20,
    step: 0.01, help: 'a pixel glows when its red, green or blue reaches this' },
  { key: 'size', opt: '--size', def: 0.2, min: 0, max: 2, step: 0.01,
    help: 'kernel side, as a fraction of the smaller image side' },
  { key: 'intensity', opt: '--intensity', def: 0.2, min: 0, max: 1000, lo: 0, hi: 2, step: 0.01,
    help: 'glow strength; the weight is (10 x intensity)^1.2' },
  { key: 'hue', opt: '--hue', def: 30, min: 0, max: 360, step: 1, help: 'hue of the glow, degrees' },
  { key: 'saturation', opt: '--saturation', def: 0.4, min: 0, max: 1, step: 0.01,
    help: 'saturation of the glow and ring' },
  { key: 'ringIntensity', label: 'ring intensity', opt: '--ring-intensity', def: 0.25, min: 0, max: 1000, lo: 0, hi: 2,
    step: 0.01, help: 'weight of the halo ring, relative to the glow' },
  { key: 'ringWidth', label: 'ring width', opt: '--ring-width', def: 0.5, min: 0, max: 1, step: 0.01,
    help: 'spread of the ring: 0 narrow, 1 wide' },
  { key: 'rayLength', label: 'ray length', opt: '--ray-length', def: 0.8, min: 0, max: 100, lo: 0, hi: 4, step: 0.01,
    help: 'how far the glow streams out along its rays' },
  { key: 'rayRegularity', label: 'ray regularity', opt: '--ray-regularity', def: 0.5, min: 0, max: 1, step: 0.01,
    help: '0: rays of random brightness; 1: a regular star' },
];
const defaultGlow = () => ({
  ...Object.fromEntries(GLOW_PARAMS.map((p) => [p.key, String(p.def)])),
  hls: false, fast: false, source: 'scene', sceneWidth: 640, sceneHeight: 360, exposure: '0',
});

// A glow state from a link: what the controls could not have made takes its
// default.
function checkedGlow(d) {
  const g = defaultGlow();
  const num = (v, lo, hi) => typeof v === 'string' && v.trim() !== '' &&
    Number.isFinite(Number(v)) && Number(v) >= lo && Number(v) <= hi;
  for (const p of GLOW_PARAMS) if (num(d[p.key], p.min, p.max)) g[p.key] = d[p.key];
  if (num(d.exposure, -20, 20)) g.exposure = d.exposure;
  if (typeof d.hls === 'boolean') g.hls = d.hls;
  if (typeof d.fast === 'boolean') g.fast = d.fast;
  for (const k of ['sceneWidth', 'sceneHeight']) {
    if (Number.isInteger(d[k]) && d[k] >= 8 && d[k] <= MAX_VIEW_SIDE) g[k] = d[k];
  }
  if (d.source === 'file' && typeof d.fileName === 'string') {
    g.source = 'file';
    g.fileName = d.fileName.slice(0, 200);
  }
  g.shown = d.shown === true;
  return g;
}

let state = { mode: 'texture', tex: T.defaultState(T.TEXTURES[1]), glow: defaultGlow() };
{
  const opened = T.decodeState(location.hash);
  if (opened) {
    state.tex = opened.tex;
    if (opened.glow) state.glow = checkedGlow(opened.glow);
    state.mode = opened.glow && opened.glow.shown ? 'glow' : 'texture';
  }
}

const canvas = $('canvas');
const ctx = canvas.getContext('2d');
const pool = new RenderPool(workerCount);

// What the test hook and the figures read.
const hook = {
  workers: workerCount,
  crossOriginIsolated: self.crossOriginIsolated === true,
  // From the start of navigation (performance.now's origin): fetching the
  // page, compiling the module in every worker and the render.
  firstImageMs: null,
  firstPreviewMs: null,
  renders: 0,
  previews: 0,
  last: null,  // { kind: 'texture' | 'glow', width, height, data, ms, state }
  glow: null,  // the last glow's report from its worker
  busy: false,
  idleWaiters: [],
};
window.kelrmaPlayground = hook;
hook.state = () => JSON.parse(JSON.stringify(state));
hook.floatsBase64 = () => {
  const d = hook.last.data;
  const bytes = new Uint8Array(d.buffer, d.byteOffset, d.byteLength);
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(s);
};
hook.idle = () => (hook.busy ? new Promise((r) => hook.idleWaiters.push(r)) : Promise.resolve());
function setBusy(b) {
  hook.busy = b;
  if (!b) for (const r of hook.idleWaiters.splice(0)) r();
}

// One message at a time, over the top of the view (it never moves the
// image), until it is dismissed or replaced. `owner` lets a control take
// back its own message once it is fixed.
let messageOwner = null;
function showMessage(text, kind = 'error', owner = null) {
  const m = $('message');
  $('message-text').textContent = text;
  m.className = text ? kind : '';
  m.hidden = !text;
  messageOwner = text ? owner : null;
}
function clearMessageOf(owner) {
  if (owner !== null && messageOwner === owner) showMessage('');
}

// ---------------------------------------------------------------------------
// Controls

// A number control: a slider over the practical span and a number field over
// the tool's whole range. The value is kept as the text typed or dragged.
function numberControl(p, value, onChange) {
  const lo = p.lo ?? p.min;
  const hi = p.hi ?? p.max;
  const step = p.step ?? (p.kind === 'int' ? 1 : 0.01);
  const range = el('input', { type: 'range', min: lo, max: hi, step, value });
  const field = el('input', { type: 'number', min: p.min, max: p.max, step: 'any', value,
    className: 'num' });
  field.dataset.key = p.key;
  range.dataset.key = p.key;
  const label = p.label || p.key;
  // live: the value of a slider being dragged (a preview will do); the
  // release and the field give the value to render in full.
  const accept = (text, from, live = false) => {
    const v = Number(text);
    const whole = p.kind !== 'int' || Number.isInteger(v);
    if (text === '' || !Number.isFinite(v) || v < p.min || v > p.max || !whole) {
      from.classList.add('bad');
      showMessage(`${label}: ${text === '' ? 'empty' : `"${text}"`} is not valid; give ` +
        `${p.kind === 'int' ? 'a whole number' : 'a number'} from ${p.min} to ${p.max}`,
      'error', field);
      return;
    }
    from.classList.remove('bad');
    field.classList.remove('bad');
    clearMessageOf(field);
    if (from !== field) field.value = text;
    if (from !== range) range.value = text;
    onChange(text, live);
  };
  range.addEventListener('input', () => accept(range.value, range, true));
  range.addEventListener('change', () => accept(range.value, range));
  field.addEventListener('change', () => accept(field.value, field));
  const row = el('label', { className: 'row', title: p.help || '' },
    el('span', { className: 'name' }, label), range, field);
  row.setValue = (v) => { range.value = v; field.value = v; };
  row.setDisabled = (off) => { range.disabled = off; field.disabled = off; };
  return row;
}

// An on/off parameter the tool takes as a number: checked writes 1,
// unchecked 0; isOn reads a value from a link.
function switchControl(p, value, onChange) {
  const box = el('input', { type: 'checkbox', checked: p.toggle(value) });
  box.dataset.key = p.key;
  box.addEventListener('change', () => onChange(box.checked ? '1' : '0'));
  return el('label', { className: 'row', title: p.help || '' },
    el('span', { className: 'name' }, p.label || p.key), box);
}

function colourControl(label, value, onChange, key) {
  const input = el('input', { type: 'color', value });
  input.dataset.key = key;
  input.addEventListener('input', () => onChange(input.value));
  return el('label', { className: 'row' }, el('span', { className: 'name' }, label), input);
}

// The ramp: a bar showing the colours with a draggable handle per key, and
// per key a colour, a position and an on switch.
function rampControl(p, keys, onChange) {
  const box = el('div', { className: 'ramp' });
  const bar = el('div', { className: 'rampbar' });
  const rows = el('div');
  box.append(el('span', { className: 'name' }, p.label || p.key), bar, rows);
  // One handle per key, made once (a drag keeps its element), hidden when the
  // key is off.
  const handles = keys.map((k, i) => {
    const h = el('div', { className: 'handle', title: `key ${i + 1}` });
    h.dataset.key = `${p.key}${i}.handle`;
    h.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      h.setPointerCapture(e.pointerId);
      const move = (ev) => {
        const r = bar.getBoundingClientRect();
        const t = Math.min(1, Math.max(0, (ev.clientX - r.left) / r.width));
        keys[i].at = String(Number(t.toFixed(3)));
        rowsOf[i].pos.value = keys[i].at;
        redraw();
        onChange();
      };
      h.addEventListener('pointermove', move);
      h.addEventListener('pointerup', () => h.removeEventListener('pointermove', move),
        { once: true });
    });
    bar.append(h);
    return h;
  });
  const clamp01 = (x) => Math.min(100, Math.max(0, Number(x) * 100));
  const redraw = () => {
    const on = keys.filter((k) => k.on);
    const stops = on.map((k) => `${k.colour} ${clamp01(k.at)}%`);
    bar.style.background = stops.length > 1 ? `linear-gradient(to right, ${stops.join(', ')})`
      : stops.length ? on[0].colour : '#000';
    keys.forEach((k, i) => {
      handles[i].style.display = k.on ? '' : 'none';
      handles[i].style.left = `${clamp01(k.at)}%`;
      handles[i].style.background = k.colour;
    });
  };
  const rowsOf = keys.map((k, i) => {
    const colour = el('input', { type: 'color', value: k.colour });
    const pos = el('input', { type: 'number', step: 'any', min: -1e6, max: 1e6, value: k.at,
      className: 'num' });
    const on = el('input', { type: 'checkbox', checked: k.on, title: 'key on' });
    colour.dataset.key = `${p.key}${i}.colour`;
    pos.dataset.key = `${p.key}${i}.at`;
    on.dataset.key = `${p.key}${i}.on`;
    colour.addEventListener('input', () => { k.colour = colour.value; redraw(); onChange(); });
    pos.addEventListener('change', () => {
      if (!Number.isFinite(Number(pos.value)) || pos.value === '') return pos.classList.add('bad');
      pos.classList.remove('bad');
      k.at = pos.value;
      redraw();
      onChange();
    });
    on.addEventListener('change', () => { k.on = on.checked; redraw(); onChange(); });
    rows.append(el('div', { className: 'key' }, on, colour,
      el('span', {}, p.kind === 'veins' ? 'half-width' : 'at'), pos));
    return { colour, pos, on };
  });
  if (p.kind === 'veins') bar.remove();
  else redraw();
  return box;
}

function tilesControl(p, tiles, onChange) {
  const box = el('div', { className: 'tiles' });
  const count = el('select', {}, ...[1, 2, 3, 4].map((n) => el('option', { value: n }, String(n))));
  count.value = String(tiles.length);
  count.dataset.key = 'tileCount';
  const spare = ['#ece6da', '#3b4352', '#8c5a3c', '#5e7d5a'];
  const pickers = el('span');
  const draw = () => {
    pickers.replaceChildren(...tiles.map((c, i) => {
      const input = el('input', { type: 'color', value: c });
      input.dataset.key = `tile${i}`;
      input.addEventListener('input', () => { tiles[i] = input.value; onChange(); });
      return input;
    }));
  };
  count.addEventListener('change', () => {
    const n = Number(count.value);
    while (tiles.length < n) tiles.push(spare[tiles.length]);
    tiles.length = n;
    draw();
    onChange();
  });
  draw();
  box.append(el('span', { className: 'name' }, p.label || 'tiles'), count, pickers);
  return box;
}

function buildTextureControls() {
  const t = T.byName(state.tex.texture);
  const box = $('texture-params');
  box.replaceChildren();
  const changed = (live = false) => (live ? schedulePreview() : scheduleRender());
  for (const p of t.params) {
    const v = state.tex.params[p.key];
    if (p.toggle) {
      box.append(switchControl(p, v, (text) => { state.tex.params[p.key] = text; changed(); }));
    } else if (p.kind === 'int' || p.kind === 'float') {
      box.append(numberControl(p, v, (text, live) => {
        state.tex.params[p.key] = text;
        changed(live);
      }));
    } else if (p.kind === 'enum') {
      const s = el('select', {}, ...p.values.map((x) => el('option', { value: x }, x)));
      s.value = v;
      s.dataset.key = p.key;
      s.addEventListener('change', () => { state.tex.params[p.key] = s.value; changed(); });
      box.append(el('label', { className: 'row', title: p.help }, el('span', { className: 'name' },
        p.label || p.key), s));
    } else if (p.kind === 'colour') {
      box.append(colourControl(p.label || p.key, v, (c) => {
        state.tex.params[p.key] = c;
        changed();
      }, p.key));
    } else if (p.kind === 'ramp' || p.kind === 'veins') {
      box.append(rampControl(p, v, () => changed()));
    } else if (p.kind === 'tiles') {
      box.append(tilesControl(p, v, () => changed()));
    }
  }
  syncViewControls();
}

const viewControls = {};
function buildViewControls() {
  const box = $('view-params');
  const size = (key) => numberControl({ key, label: key, kind: 'int', min: 1, max: MAX_VIEW_SIDE,
    lo: 16, hi: 1024, step: 1 }, String(state.tex[key]), (text, live) => {
    state.tex[key] = Number(text);
    if (live) schedulePreview();
    else scheduleRender();
  });
  viewControls.width = size('width');
  viewControls.height = size('height');
  viewControls.z = numberControl({ key: 'z', label: 'z slice', kind: 'float', min: -1e7, max: 1e7,
    lo: -4, hi: 4, step: 0.01 }, state.tex.z, (text, live) => {
    state.tex.z = text;
    if (live) schedulePreview();
    else scheduleRender();
  });
  const region = el('input', { type: 'text', className: 'region', value: state.tex.region.join(',') });
  region.dataset.key = 'region';
  region.addEventListener('change', () => {
    const v = region.value.split(',').map((s) => s.trim());
    const n = v.map(Number);
    if (v.length !== 4 || v.some((s) => s === '') || n.some((x) => !Number.isFinite(x) ||
        Math.abs(x) > 1e7) || n[0] === n[2] || n[1] === n[3]) {
      region.classList.add('bad');
      showMessage(`region: "${region.value}" is not valid; give x0,y0,x1,y1, four numbers from ` +
        '-10000000 to 10000000 with x0 ≠ x1 and y0 ≠ y1', 'error', region);
      return;
    }
    region.classList.remove('bad');
    clearMessageOf(region);
    state.tex.region = v;
    scheduleRender();
  });
  viewControls.region = region;
  const sphere = el('input', { type: 'checkbox', checked: state.tex.sphere });
  sphere.dataset.key = 'sphere';
  sphere.addEventListener('change', () => { state.tex.sphere = sphere.checked; scheduleRender(); });
  viewControls.sphere = sphere;
  const reset = el('button', { type: 'button' }, 'reset view');
  reset.addEventListener('click', () => {
    const t = T.byName(state.tex.texture);
    state.tex.region = t.region.map(String);
    state.tex.z = String(t.z);
    syncViewControls();
    scheduleRender();
  });
  box.append(viewControls.width, viewControls.height, viewControls.z,
    el('label', { className: 'row', title: 'x0,y0,x1,y1 of texture space (y up); drag the image ' +
      'to pan, scroll to zoom' }, el('span', { className: 'name' }, 'region'), region),
    el('label', { className: 'row' }, el('span', { className: 'name' }, 'lit sphere'), sphere),
    reset);
}
function syncViewControls() {
  if (!viewControls.width) return;
  viewControls.width.setValue(String(state.tex.width));
  viewControls.height.setValue(String(state.tex.height));
  viewControls.z.setValue(state.tex.z);
  viewControls.region.value = state.tex.region.join(',');
  viewControls.sphere.checked = state.tex.sphere;
}

function buildPicker() {
  const s = $('texture');
  s.replaceChildren(...T.TEXTURES.map((t) => el('option', { value: t.name }, t.name)));
  s.value = state.tex.texture;
  s.addEventListener('change', () => {
    const keep = { width: state.tex.width, height: state.tex.height, sphere: state.tex.sphere };
    state.tex = { ...T.defaultState(T.byName(s.value)), ...keep };
    buildTextureControls();
    scheduleRender();
  });
}

let sceneControls = [];
// Which image the glow works on; the scene's size applies to the scene only.
function showGlowSource() {
  const g = state.glow;
  const file = g.source === 'file' && glowSource;
  $('glow-source').textContent = file ? `glowing ${glowSource.name} (${glowSource.width} × ` +
    `${glowSource.height})` : `glowing the synthetic scene (${g.sceneWidth} × ${g.sceneHeight})`;
  for (const c of sceneControls) c.setDisabled(Boolean(file));
}

function buildGlowControls() {
  const box = $('glow-params');
  box.replaceChildren();
  const g = state.glow;
  for (const p of GLOW_PARAMS) {
    box.append(numberControl({ ...p, kind: 'float' }, g[p.key], (text, live) => {
      g[p.key] = text;
      if (live && g.fast) scheduleFastGlow();
      else scheduleGlow();
    }));
  }
  const sceneSize = (key, label) => numberControl({ key, label, kind: 'int', min: 8,
    max: MAX_VIEW_SIDE, lo: 64, hi: 1920, step: 1 }, String(g[key]), (text) => {
    g[key] = Number(text);
    if (g.source === 'scene') {
      setBusy(true);
      useScene();
    } else {
      saveUrl();
    }
  });
  sceneControls = [sceneSize('sceneWidth', 'scene width'), sceneSize('sceneHeight', 'scene height')];
  $('scene-size').replaceChildren(...sceneControls);
  showGlowSource();
  const hls = el('input', { type: 'checkbox', checked: g.hls });
  hls.dataset.key = 'hls';
  hls.addEventListener('change', () => { g.hls = hls.checked; scheduleGlow(); });
  box.append(el('label', { className: 'row', title: 'HLS colours, over-bright glow clamped per ' +
    'channel (off: HSV, scaled down)' }, el('span', { className: 'name' }, 'HLS colours'), hls));
  const fast = el('input', { type: 'checkbox', checked: g.fast });
  fast.dataset.key = 'fast';
  fast.addEventListener('change', () => { g.fast = fast.checked; saveUrl(); });
  box.append(el('label', { className: 'row', title: 'while a slider moves, show the fast glow ' +
    '(Fourier transforms: close to the glow, not bit for bit); the exact glow when it stops' },
  el('span', { className: 'name' }, 'fast preview'), fast));
  $('exposure-box').replaceChildren(numberControl({ key: 'exposure', label: 'exposure (stops)',
    kind: 'float', min: -20, max: 20, lo: -8, hi: 8, step: 0.1 }, g.exposure, (text) => {
    g.exposure = text;
    showGlow();
    saveUrl();
  }));
}

// ---------------------------------------------------------------------------
// Texture rendering

let perPixelMs = 0.004;  // one worker's time per pixel, refined by every render
let renderQueued = false;

// While a slider or the view is dragged: previews at a whole fraction of
// the size, small enough to take about PREVIEW_MS on all workers, one after
// another with the latest state; the full image once the drag stops (the
// release, or a pause of SETTLE_MS).
const PREVIEW_MS = 40;
const SETTLE_MS = 200;
let previewRunning = false;
let previewAgain = false;
let settleTimer = 0;
hook.dragPreviews = 0;

function schedulePreview() {
  saveUrl();
  clearTimeout(settleTimer);
  if (state.mode !== 'texture') return;
  if (previewRunning) {
    previewAgain = true;
    return;
  }
  runPreviews();
}

async function runPreviews() {
  previewRunning = true;
  setBusy(true);
  let replaced = false;
  do {
    previewAgain = false;
    const s = JSON.parse(JSON.stringify(state.tex));
    const t = T.byName(s.texture);
    let params;
    try {
      params = T.packParams(s);
    } catch (e) {
      break;
    }
    const estimate = perPixelMs * s.width * s.height / pool.size;
    const k = Math.ceil(Math.sqrt(estimate / PREVIEW_MS));
    if (k <= 1) {  // the full image keeps up by itself
      previewRunning = false;
      scheduleRender();
      return;
    }
    const w = Math.max(1, Math.round(s.width / k));
    const h = Math.max(1, Math.round(s.height / k));
    const r = await pool.render({ texture: t.id, kind: T.tableKind(t), params,
      region: s.region.map(Number), z: Number(s.z), sphere: s.sphere, width: w, height: h });
    if (!r) {
      replaced = true;  // by the full render
      break;
    }
    if (r.failed) break;
    drawScaled(toImageData(r.data, w, h, { linear: s.sphere || !t.display }), s.width, s.height);
    hook.dragPreviews += 1;
    $('status').textContent = `preview at ${w} × ${h}`;
  } while (previewAgain);
  previewRunning = false;
  if (!replaced) settleTimer = setTimeout(scheduleRender, SETTLE_MS);
}

function scheduleRender() {
  saveUrl();
  clearTimeout(settleTimer);
  if (state.mode !== 'texture' || renderQueued) return;
  renderQueued = true;
  setBusy(true);
  requestAnimationFrame(() => {
    renderQueued = false;
    renderTexture();
  });
}

async function renderTexture() {
  const started = performance.now();
  const s = JSON.parse(JSON.stringify(state.tex));
  const t = T.byName(s.texture);
  let params;
  try {
    params = T.packParams(s);
  } catch (e) {
    showMessage(e.message);
    setBusy(false);
    return;
  }
  const base = { texture: t.id, kind: T.tableKind(t), params, region: s.region.map(Number),
    z: Number(s.z), sphere: s.sphere };
  const linear = s.sphere || !t.display;
  const estimate = perPixelMs * s.width * s.height / pool.size;
  $('status').textContent = 'rendering…';
  if (estimate > 100 && s.width >= 8 && s.height >= 8) {
    const w = Math.max(1, Math.round(s.width / 4));
    const h = Math.max(1, Math.round(s.height / 4));
    const low = await pool.render({ ...base, width: w, height: h });
    if (!low) return;  // replaced by a later change
    if (low.failed) {
      showMessage(`a ${s.width} x ${s.height} image does not fit the browser's memory`);
      setBusy(false);
      return;
    }
    drawScaled(toImageData(low.data, w, h, { linear }), s.width, s.height);
    hook.previews += 1;
    if (hook.firstPreviewMs === null) hook.firstPreviewMs = performance.now();
  }
  const full = await pool.render({ ...base, width: s.width, height: s.height });
  if (!full) return;
  if (full.failed) {
    showMessage(`a ${s.width} x ${s.height} image does not fit the browser's memory`);
    $('status').textContent = '';
    setBusy(false);
    return;
  }
  perPixelMs = full.ms * pool.size / (s.width * s.height);
  canvas.width = s.width;
  canvas.height = s.height;
  ctx.putImageData(toImageData(full.data, s.width, s.height, { linear }), 0, 0);
  fitCanvas();
  hook.renders += 1;
  hook.last = { kind: 'texture', width: s.width, height: s.height, data: full.data, ms: full.ms,
    shownMs: performance.now() - started, state: s };
  if (hook.firstImageMs === null) hook.firstImageMs = performance.now();
  $('status').textContent = `${s.width} × ${s.height} in ${full.ms.toFixed(0)} ms on ` +
    `${pool.size} worker${pool.size > 1 ? 's' : ''}`;
  setBusy(false);
}

// Shown as large as the view allows: scaled up by a whole factor (each
// pixel a square block), or down smoothly when it does not fit.
function fitCanvas() {
  const box = $('view');
  const maxW = Math.max(64, box.clientWidth);
  const maxH = Math.max(64, window.innerHeight - 230);
  let k = Math.min(maxW / canvas.width, maxH / canvas.height);
  if (k >= 1) k = Math.min(Math.floor(k), canvas.width < 256 ? 8 : 2);
  canvas.classList.toggle('zoomed', k > 1);
  canvas.style.width = `${Math.max(1, Math.round(canvas.width * k))}px`;
  canvas.style.height = `${Math.max(1, Math.round(canvas.height * k))}px`;
  hook.zoom = k;
}
window.addEventListener('resize', fitCanvas);

function drawScaled(img, width, height) {
  const tmp = new OffscreenCanvas(img.width, img.height);
  tmp.getContext('2d').putImageData(img, 0, 0);
  canvas.width = width;
  canvas.height = height;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(tmp, 0, 0, width, height);
  fitCanvas();
}

// Dragging pans the region, the wheel zooms about the pointer.
const tidy = (x) => String(Number(x.toPrecision(7)));
function setupPanZoom() {
  let drag = null;
  canvas.addEventListener('pointerdown', (e) => {
    if (state.mode !== 'texture') return;
    canvas.setPointerCapture(e.pointerId);
    drag = { x: e.clientX, y: e.clientY, region: state.tex.region.map(Number) };
  });
  canvas.addEventListener('pointermove', (e) => {
    if (!drag) return;
    const r = canvas.getBoundingClientRect();
    const [x0, y0, x1, y1] = drag.region;
    const dx = (e.clientX - drag.x) / r.width * (x1 - x0);
    const dy = (e.clientY - drag.y) / r.height * (y1 - y0);
    state.tex.region = [x0 - dx, y0 + dy, x1 - dx, y1 + dy].map(tidy);
    syncViewControls();
    schedulePreview();
  });
  canvas.addEventListener('pointerup', () => {
    if (!drag) return;
    drag = null;
    scheduleRender();
  });
  canvas.addEventListener('wheel', (e) => {
    if (state.mode !== 'texture') return;
    e.preventDefault();
    const r = canvas.getBoundingClientRect();
    const [x0, y0, x1, y1] = state.tex.region.map(Number);
    const fx = (e.clientX - r.left) / r.width;
    const fy = (e.clientY - r.top) / r.height;
    const px = x0 + fx * (x1 - x0);
    const py = y1 - fy * (y1 - y0);
    const k = e.deltaY > 0 ? 1.25 : 0.8;
    const region = [px - (px - x0) * k, py - (py - y0) * k, px + (x1 - px) * k,
      py + (y1 - py) * k].map(tidy);
    if (region[0] === region[2] || region[1] === region[3]) return;
    state.tex.region = region;
    syncViewControls();
    scheduleRender();
  }, { passive: false });
}

// ---------------------------------------------------------------------------
// Glow

// The glow's workers start at the first glow: a page that only shows
// textures never loads them.
let glowPool = null;
const glows = () => (glowPool ||= new GlowPool(workerCount));
let glowJob = 0;
let glowRunning = null;  // { job, flag, t0, cancelAt }
let glowPending = false;
let glowSource = null;   // { width, height, data, name } of the scene or the file
let glowResult = null;   // { width, height, data }
const shared = self.crossOriginIsolated === true;

async function sceneSource() {
  const { sceneWidth: width, sceneHeight: height } = state.glow;
  const r = await glows().scene(++glowJob, width, height);
  if (r.replaced) return null;  // a later scene is on its way
  if (r.error) {
    showMessage(r.error);
    setBusy(false);
    return null;
  }
  return { width, height, data: r.data, name: 'scene.exr' };
}

function scheduleGlow() {
  saveUrl();
  clearTimeout(glowSettle);
  if (state.mode !== 'glow' || !glowSource) return;
  setBusy(true);
  if (glowRunning) {
    glowPending = true;
    stopGlow();
    return;
  }
  runGlow();
}

function glowParams() {
  const g = state.glow;
  return { ...Object.fromEntries(GLOW_PARAMS.map((p) => [p.key, Number(g[p.key])])), hls: g.hls };
}

// The glow of the current source on every glow worker, by bands.
async function runGlow() {
  const job = ++glowJob;
  const flag = shared ? new Int32Array(new SharedArrayBuffer(4)) : null;
  const run = { job, flag, t0: performance.now(), cancelAt: null };
  glowRunning = run;
  $('progress').value = 0;
  $('cancel').disabled = false;
  $('glow-status').textContent = 'glowing…';
  const source = glowSource;
  const params = glowParams();
  const r = await glows().glow(job, source, params, flag, (percent) => {
    if (glowRunning === run) $('progress').value = percent;
  });
  if (glowRunning !== run) return;
  glowRunning = null;
  $('cancel').disabled = true;
  hook.glow = { cancelled: r.status === 'cancelled', refused: r.status === 'refused',
    byRestart: r.byRestart === true, lastPercent: r.lastPercent ?? $('progress').value,
    ms: r.ms, width: source.width, height: source.height, cancelAt: run.cancelAt,
    seenAt: r.seenAt, stoppedAt: r.stoppedAt, longestRowMs: r.longestRowMs, polls: r.polls,
    bands: r.bands, workers: r.parallel, reach: r.reach };
  if (fastPending) {
    fastPending = false;
    glowPending = false;
    runFastPreviews();
    return;
  }
  if (glowPending) {
    glowPending = false;
    runGlow();
    return;
  }
  if (r.status === 'refused') {
    // Nothing was glowed: the view keeps what it showed before this glow.
    $('progress').value = 0;
    $('glow-status').textContent = 'the glow was refused';
    glows().restart();
    showMessage(`${source.width} × ${source.height} is too large for the glow at size ` +
      `${params.size}: its working memory does not fit the 2 GB each of the page's workers may ` +
      'have; try a smaller size or image');
  } else if (r.status === 'cancelled') {
    $('glow-status').textContent = r.byRestart ? 'cancelled'
      : `cancelled at ${hook.glow.lastPercent.toFixed(1)} %; the image shown is unchanged`;
  } else {
    glowResult = { width: source.width, height: source.height, data: r.data };
    glowPreview = null;
    hook.last = { kind: 'glow', width: source.width, height: source.height, data: r.data,
      ms: r.ms, state: JSON.parse(JSON.stringify(state.glow)) };
    $('glow-status').textContent = `${source.width} × ${source.height} glowed in ` +
      `${r.ms.toFixed(0)} ms on ${r.parallel} worker${r.parallel > 1 ? 's' : ''}`;
    showGlow();
  }
  setBusy(false);
}

// While a glow slider is dragged with the fast preview on: the fast glow
// (not bit for bit) of the latest values, one after another; the exact glow
// once the slider is let go, or SETTLE_MS after the last move.
let glowPreview = null;  // { width, height, data } of the fast glow shown
let fastRunning = false;
let fastAgain = false;
let fastPending = false;
let glowSettle = 0;
hook.fastPreviews = 0;

function scheduleFastGlow() {
  saveUrl();
  clearTimeout(glowSettle);
  if (state.mode !== 'glow' || !glowSource) return;
  setBusy(true);
  if (fastRunning) {
    fastAgain = true;
  } else if (glowRunning) {
    fastPending = true;  // the exact glow in flight gives way
    stopGlow();
  } else {
    runFastPreviews();
  }
}

async function runFastPreviews() {
  fastRunning = true;
  do {
    fastAgain = false;
    const job = ++glowJob;
    const run = { job, fast: true, flag: shared ? new Int32Array(new SharedArrayBuffer(4)) : null,
      cancelAt: null };
    glowRunning = run;
    $('cancel').disabled = false;
    const source = glowSource;
    const r = await glows().fast(job, source, glowParams(), run.flag);
    if (glowRunning !== run) return;
    glowRunning = null;
    $('cancel').disabled = true;
    if (glowPending) break;
    if (run.cancelAt !== null) {  // Cancel: no exact glow follows
      fastRunning = false;
      $('glow-status').textContent = 'cancelled';
      setBusy(false);
      return;
    }
    if (r.status === 'done') {
      glowPreview = { width: source.width, height: source.height, data: r.data };
      hook.fastPreviews += 1;
      $('glow-status').textContent = `fast preview in ${r.ms.toFixed(0)} ms (close to the glow, ` +
        'not exact); the exact glow follows';
      showGlow();
    }
  } while (fastAgain);
  fastRunning = false;
  if (glowPending) {
    glowPending = false;
    runGlow();
  } else {
    glowSettle = setTimeout(scheduleGlow, SETTLE_MS);
  }
}

// Every worker stops at its next row; without shared memory the workers
// are ended and started again.
function stopGlow() {
  if (shared) Atomics.store(glowRunning.flag, 0, 1);
  else glows().abort();
}

function cancelGlow() {
  if (!glowRunning) return;
  glowRunning.cancelAt = performance.timeOrigin + performance.now();
  stopGlow();
}

function showGlow() {
  const img = glowPreview || glowResult || glowSource;
  if (!img || state.mode !== 'glow') return;
  canvas.width = img.width;
  canvas.height = img.height;
  ctx.putImageData(toImageData(img.data, img.width, img.height,
    { scale: 2 ** Number(state.glow.exposure) }), 0, 0);
  fitCanvas();
}

// A new image to glow: what was copied for the last one no longer applies.
function sourceChanged() {
  $('copied').value = '';
  showGlowSource();
}

async function useScene() {
  const scene = await sceneSource();
  if (!scene) return;
  glowSource = scene;
  glowResult = null;
  glowPreview = null;
  state.glow.source = 'scene';
  state.glow.fileName = undefined;
  sourceChanged();
  showGlow();
  scheduleGlow();
}

// A dropped or picked image: checked from its header first, then decoded by
// the browser and taken from sRGB to linear with the tool's table.
async function useFile(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
    checkImageHeader(bytes, file.name);
  } catch (e) {
    showMessage(e.message);
    return false;
  }
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: 'none',
      premultiplyAlpha: 'none' });
  } catch (e) {
    showMessage(`${file.name} could not be decoded as an image`);
    return false;
  }
  const { width, height } = bitmap;
  let px;
  let data;
  try {
    const c = new OffscreenCanvas(width, height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    px = g.getImageData(0, 0, width, height).data;
    data = new Float32Array(width * height * 4);
  } catch (e) {
    showMessage(`${file.name} (${width} x ${height}) does not fit the browser's memory`);
    return false;
  }
  const d = T.decodeTable();
  for (let i = 0; i < width * height; ++i) {
    data[4 * i] = d[px[4 * i]];
    data[4 * i + 1] = d[px[4 * i + 1]];
    data[4 * i + 2] = d[px[4 * i + 2]];
    data[4 * i + 3] = Math.fround(px[4 * i + 3] / 255);
  }
  showMessage('');
  glowSource = { width, height, data, name: file.name };
  glowResult = null;
  glowPreview = null;
  state.glow.source = 'file';
  state.glow.fileName = file.name;
  sourceChanged();
  showGlow();
  scheduleGlow();
  return true;
}

// ---------------------------------------------------------------------------
// Reproducing

function glowCommand() {
  const g = state.glow;
  const opts = [];
  for (const p of GLOW_PARAMS) opts.push(p.opt, g[p.key]);
  if (g.hls) opts.push('--hls');
  if (g.source === 'file') {
    // kelrma reads PNG and EXR: a JPEG is named as the PNG it would be saved as.
    const jpeg = /\.jpe?g$/i.test(g.fileName);
    const file = jpeg ? g.fileName.replace(/\.jpe?g$/i, '.png') : g.fileName;
    const name = /^[A-Za-z0-9_.,@%+=:\/-]+$/.test(file) ? file : `'${file.replace(/'/g, '')}'`;
    const note = jpeg ? `# ${g.fileName} saved as PNG first (kelrma reads PNG and EXR)\n` : '';
    return `${note}kelrma glow ${name} -o glow.exr ${opts.join(' ')}`;
  }
  return `kelrma scene -W ${g.sceneWidth} -H ${g.sceneHeight} -o scene.exr && ` +
    `kelrma glow scene.exr -o glow.exr ${opts.join(' ')}`;
}

function glowCall() {
  const g = glowParams();
  const f = T.floatLiteral;
  const w = glowSource ? glowSource.width : state.glow.sceneWidth;
  const h = glowSource ? glowSource.height : state.glow.sceneHeight;
  return `// pixels: ${w} x ${h} RGBA floats, linear, rows top to bottom; glowed in place.\n` +
    `Glow(pixels, pixels, ${w}, ${h}, ${f(g.threshold)}, ${f(g.size)}, ${f(g.intensity)}, ` +
    `${f(g.hue)}, ${f(g.saturation)}, ${g.hls ? 1 : 0}, ${f(g.ringIntensity)}, ` +
    `${f(g.ringWidth)}, ${f(g.rayLength)}, ${f(g.rayRegularity)});`;
}

function glowPython() {
  const g = state.glow;
  const p = glowParams();
  const w = glowSource ? glowSource.width : g.sceneWidth;
  const h = glowSource ? glowSource.height : g.sceneHeight;
  const from = g.source === 'file'
    ? `${g.fileName}, sRGB decoded to linear as kelrma reads a PNG`
    : `scene.exr, from: kelrma scene -W ${g.sceneWidth} -H ${g.sceneHeight} -o scene.exr`;
  const args = ['image'];
  const names = { ringIntensity: 'ring_intensity', ringWidth: 'ring_width',
    rayLength: 'ray_length', rayRegularity: 'ray_regularity' };
  for (const q of GLOW_PARAMS) args.push(`${names[q.key] || q.key}=${String(p[q.key])}`);
  args.push(`use_hls=${p.hls ? 1 : 0}`);
  return ['import kelrmashaders as k', '',
    `# image: (${h}, ${w}, 4) float32 RGBA, linear light, rows top to bottom: the pixels of`,
    `# ${from}`,
    T.pythonCallText('glowed = k.glow(', args)].join('\n');
}

hook.command = () => (state.mode === 'glow' ? glowCommand() : T.kelrmaCommand(state.tex));
hook.python = () => (state.mode === 'glow' ? glowPython() : T.pythonCall(state.tex));
hook.cppCall = () => (state.mode === 'glow' ? glowCall() : T.cppCall(state.tex));

async function copy(text, what) {
  $('copied').value = text;
  try {
    await navigator.clipboard.writeText(text);
    showMessage(`${what} copied`, 'info');
  } catch {
    $('copied').select();
    showMessage(`${what} shown below (the clipboard is not available)`, 'info');
  }
}

function download() {
  const name = state.mode === 'glow' ? 'glow.png' : `${state.tex.texture}.png`;
  canvas.toBlob((blob) => {
    const a = el('a', { href: URL.createObjectURL(blob), download: name });
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }, 'image/png');
}

// ---------------------------------------------------------------------------
// The URL holds the whole state.

function saveUrl() {
  const glow = { ...state.glow, shown: state.mode === 'glow' };
  history.replaceState(null, '', `${location.pathname}${location.search}#${T.encodeState(state.tex, glow)}`);
}

function setMode(mode) {
  state.mode = mode;
  document.body.dataset.mode = mode;
  $('tab-texture').setAttribute('aria-selected', String(mode === 'texture'));
  $('tab-glow').setAttribute('aria-selected', String(mode === 'glow'));
  saveUrl();
  if (mode === 'texture') {
    scheduleRender();
  } else if (!glowSource) {
    setBusy(true);
    useScene();
  } else if (glowResult || glowSource) {
    showGlow();
  }
}

async function main() {
  T.setDecodeTable(await pool.ready);
  if (state.mode === 'glow' && state.glow.source === 'file') {
    showMessage(`the link cannot carry ${state.glow.fileName || 'the image'}: drop it on the page ` +
      'again (showing the synthetic scene)', 'info');
  }
  buildPicker();
  buildViewControls();
  buildTextureControls();
  buildGlowControls();
  setupPanZoom();
  $('tab-texture').addEventListener('click', () => setMode('texture'));
  $('tab-glow').addEventListener('click', () => setMode('glow'));
  $('copy-command').addEventListener('click', () => copy(hook.command(), 'kelrma command'));
  $('copy-cpp').addEventListener('click', () => copy(hook.cppCall(), 'C++ call'));
  $('copy-python').addEventListener('click', () => copy(hook.python(), 'Python'));
  $('message-close').addEventListener('click', () => showMessage(''));
  $('download').addEventListener('click', download);
  $('cancel').addEventListener('click', cancelGlow);
  $('use-scene').addEventListener('click', () => { setBusy(true); useScene(); });
  $('file').addEventListener('change', () => {
    const f = $('file').files[0];
    if (f) useFile(f);
    $('file').value = '';
  });
  const view = $('view');
  view.addEventListener('dragover', (e) => { e.preventDefault(); view.classList.add('drop'); });
  view.addEventListener('dragleave', () => view.classList.remove('drop'));
  view.addEventListener('drop', (e) => {
    e.preventDefault();
    view.classList.remove('drop');
    const f = e.dataTransfer.files[0];
    if (!f) return;
    if (state.mode !== 'glow') setMode('glow');
    useFile(f);
  });
  hook.useFile = (name, bytes) => useFile(new File([Uint8Array.from(bytes)], name));
  $('workers').textContent = `${pool.size} worker${pool.size > 1 ? 's' : ''}` +
    (shared ? '' : ' (no cross-origin isolation: Cancel restarts the glow workers)');
  setMode(state.mode);
}

main();
