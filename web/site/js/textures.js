// The nine images of `kelrma texture`, their parameters with the tool's
// defaults and ranges, and how a state becomes the entry layer's float array,
// a `kelrma` command line and the library calls. No DOM here: the tests load
// this module under Node as well.

// Parameter kinds: int, float, enum (values), colour (#rrggbb), ramp (five
// keys colour@position), veins (four colour@half-width), tiles (one to four
// colours). `opt` is the tool's option; `min`/`max` its range; `lo`/`hi` the
// slider's span where the range is too wide to drag through.
const fractal = (octaves) => [
  { key: 'dimension', opt: '--dimension', kind: 'int', def: 3, min: 1, max: 3,
    help: 'noise dimension' },
  { key: 'octaves', opt: '--octaves', kind: 'float', def: octaves, min: 0, max: 32, step: 0.1,
    help: 'octave count (fractional counts round up)' },
  { key: 'lacunarity', opt: '--lacunarity', kind: 'float', def: 2, min: 0, max: 16, step: 0.01,
    help: 'frequency factor between octaves' },
  { key: 'gain', opt: '--gain', kind: 'float', def: 0.5, min: 0, max: 2, step: 0.01,
    help: 'amplitude factor between octaves' },
];
const feature = {
  key: 'featureSize', opt: '--feature-size', kind: 'float', def: 5, min: -1e6, max: 1e6,
  lo: -1, hi: 10, step: 0.01, help: 'feature size (5 or more: no fading)',
};
const turbulenceByte = (def, help) => ({
  key: 'turbulence', opt: '--turbulence', kind: 'int', def, min: 0, max: 255, help,
});
const veinCommon = (warp) => [
  ...fractal(3),
  turbulenceByte(0, '1 (low byte): turbulence; otherwise fBm'),
  feature,
  { key: 'direction', opt: '--direction', kind: 'enum', values: ['x', 'y', 'z'], def: 'x',
    help: 'axis the veins repeat along' },
  { key: 'warp', opt: '--warp', kind: 'float', def: warp, min: -1e4, max: 1e4, lo: -4, hi: 4,
    step: 0.01, help: 'how far the noise pushes the veins' },
];

export const TEXTURES = [
  {
    name: 'chessboard', call: 'Chessboard', region: [0, 0, 1, 1], z: 0, planar: true,
    params: [
      { key: 'tileWidth', opt: '--tile-width', kind: 'float', def: 0.9, min: 0, max: 1e4, lo: 0,
        hi: 5, step: 0.01, help: 'tile width, in tenths of a unit' },
      { key: 'tileHeight', opt: '--tile-height', kind: 'float', def: 0.9, min: 0, max: 1e4, lo: 0,
        hi: 5, step: 0.01, help: 'tile height, in tenths of a unit' },
      { key: 'jointWidth', opt: '--joint-width', kind: 'float', def: 0.1, min: 0, max: 1e4, lo: 0,
        hi: 2, step: 0.01, help: 'joint width, in tenths of a unit' },
      { key: 'jointHeight', opt: '--joint-height', kind: 'float', def: 0.1, min: 0, max: 1e4,
        lo: 0, hi: 2, step: 0.01, help: 'joint height, in tenths of a unit' },
      { key: 'rowOffset', opt: '--row-offset', kind: 'float', def: 0, min: -1e4, max: 1e4, lo: -1,
        hi: 1, step: 0.01, help: 'shift of odd rows, in tile periods' },
      { key: 'filterWidth', opt: '--filter-width', kind: 'float', def: 0, min: 0, max: 0.5,
        step: 0.01, help: 'box filter width, in periods (0: smooth edges)' },
      { key: 'joint', opt: '--joint', kind: 'colour', def: '#16181c', help: 'joint colour' },
      { key: 'tiles', opt: '--tile', kind: 'tiles', def: ['#ece6da', '#3b4352'],
        help: 'tile colours, cycled along the diagonals' },
    ],
  },
  {
    name: 'marble', call: 'MarbleShader', region: [0, 0, 5, 5], z: 0.3,
    params: [
      ...fractal(5), turbulenceByte(1, '0: fBm; any other byte: turbulence'), feature,
      { key: 'ramp', opt: '--ramp', kind: 'ramp',
        def: ['#2e333b@0', '#8a9099@0.1', '#cfcdc8@0.35', '#ecebe7@0.7', '#fdfcfa@1'],
        help: 'colour ramp' },
    ],
  },
  {
    name: 'rock', call: 'Rock', region: [0, 0, 6, 6], z: 0.3,
    params: [
      ...fractal(8), turbulenceByte(1, '0: fBm; any other byte: turbulence'), feature,
      { key: 'first', opt: '--first', kind: 'colour', def: '#4a443d',
        help: 'colour at pattern value 0' },
      { key: 'second', opt: '--second', kind: 'colour', def: '#b9b1a4',
        help: 'colour at pattern value 1' },
    ],
  },
  {
    name: 'veins', call: 'VeinPattern', region: [0, 0, 6, 6], z: 0.3,
    params: [
      ...veinCommon(1),
      { key: 'ramp', opt: '--ramp', kind: 'ramp',
        def: ['#efe7d8@0', '#e2d6c1@0.6', '#b38d62@0.86', '#6b452a@0.96', '#3d2716@1'],
        help: 'colour ramp' },
    ],
  },
  {
    name: 'veins-alternate', call: 'VeinAlternateColorPattern', region: [0, 0, 8, 8], z: 0.3,
    params: [
      ...veinCommon(0.8),
      { key: 'background', opt: '--background', kind: 'colour', def: '#efe8da',
        help: 'background colour' },
      { key: 'veins', opt: '--vein', kind: 'veins',
        def: ['#a8342a@0.3', '#2f5f9e@0.3', '#3a8a55@0.3', '#d19a22@0.3'],
        help: 'vein colours and half-widths' },
    ],
  },
  { name: 'vnoise', call: 'NormalizeVNoise', region: [0, 0, 8, 8], z: 0.3, display: true,
    params: [fractal(0)[0]] },
  { name: 'gnoise', call: 'NormalizeGNoise', region: [0, 0, 8, 8], z: 0.3, display: true,
    params: [fractal(0)[0]] },
  { name: 'fbm', call: 'Fbm', region: [0, 0, 4, 4], z: 0.3, display: true, params: fractal(6) },
  { name: 'turbulence', call: 'Turbulence', region: [0, 0, 4, 4], z: 0.3, display: true,
    params: fractal(6) },
];
TEXTURES.forEach((t, i) => { t.id = i; });

export const byName = (name) => TEXTURES.find((t) => t.name === name);

// Value noise fills its table first when it is the first noise a process
// calls, gradient noise otherwise: the two kinds get separate module
// instances so each table is the one a fresh `kelrma` process makes.
export const tableKind = (texture) => (texture.name === 'vnoise' ? 'value' : 'gradient');

// ---------------------------------------------------------------------------
// State

export const DEFAULT_VIEW = { width: 512, height: 512, sphere: false };

// A fresh state for a texture: every parameter at the tool's default, its
// default region and slice. Numbers are kept as the text the controls show,
// so the command line carries exactly the value the page computes with.
export function defaultState(texture) {
  const params = {};
  for (const p of texture.params) {
    if (p.kind === 'ramp' || p.kind === 'veins') {
      params[p.key] = p.def.map((k) => {
        const [colour, at] = k.split('@');
        return { colour, at, on: true };
      });
    } else if (p.kind === 'tiles') {
      params[p.key] = [...p.def];
    } else {
      params[p.key] = String(p.def);
    }
  }
  return {
    texture: texture.name,
    params,
    region: texture.region.map(String),
    z: String(texture.z),
    ...Object.fromEntries(Object.entries(DEFAULT_VIEW).map(([k, v]) => [k, v])),
  };
}

export const num = (text) => Number(text);

// The linear value of every 8-bit sRGB code, from the entry layer
// (set once the module is loaded, so the decoding is the tool's own).
let decode8 = null;
export function setDecodeTable(table) { decode8 = Float32Array.from(table); }
export function decodeTable() { return decode8; }

export function hexCodes(hex) {
  const m = /^#([0-9a-fA-F]{2})([0-9a-fA-F]{2})([0-9a-fA-F]{2})$/.exec(hex);
  if (!m) throw new Error(`colour '${hex}' is not #rrggbb`);
  return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)];
}
export function linear(hex) {
  if (!decode8) throw new Error('the sRGB table is not loaded yet');
  return hexCodes(hex).map((c) => decode8[c]);
}

// A disabled ramp key or vein keeps its colour and takes -1, as the tool's
// `colour@-1` does.
const keyPosition = (k) => (k.on ? num(k.at) : -1);

// The float array of entry.cpp's layouts.
export function packParams(state) {
  const t = byName(state.texture);
  const p = state.params;
  const out = [];
  if (t.name === 'chessboard') {
    out.push(...['tileWidth', 'tileHeight', 'jointWidth', 'jointHeight', 'rowOffset',
      'filterWidth'].map((k) => num(p[k])));
    out.push(...linear(p.joint));
    for (let i = 0; i < 4; ++i) out.push(...(i < p.tiles.length ? linear(p.tiles[i]) : [0, 0, 0]));
    for (let i = 0; i < 4; ++i) out.push(i < p.tiles.length ? 0 : -1);
  } else if (t.name === 'vnoise' || t.name === 'gnoise') {
    out.push(num(p.dimension));
  } else {
    out.push(num(p.dimension), num(p.octaves), num(p.lacunarity), num(p.gain));
    if (t.name !== 'fbm' && t.name !== 'turbulence') {
      out.push(num(p.turbulence), num(p.featureSize));
      if (t.name === 'marble') {
        for (const k of p.ramp) out.push(...linear(k.colour), keyPosition(k));
      } else if (t.name === 'rock') {
        out.push(...linear(p.first), ...linear(p.second));
      } else {
        out.push(['x', 'y', 'z'].indexOf(p.direction), num(p.warp));
        if (t.name === 'veins') {
          for (const k of p.ramp) out.push(...linear(k.colour), keyPosition(k));
        } else {
          out.push(...linear(p.background));
          for (const k of p.veins) out.push(...linear(k.colour), keyPosition(k));
        }
      }
    }
  }
  return Float32Array.from(out);
}

// ---------------------------------------------------------------------------
// Reproducing a view

const shellQuote = (s) => (/^[A-Za-z0-9_.,@%+=:\/-]+$/.test(s) ? s : `'${s}'`);

// The `kelrma texture` command line that writes the current view.
export function kelrmaCommand(state, output = 'out.png') {
  const t = byName(state.texture);
  const args = ['kelrma', 'texture', t.name, '-o', output,
    '-W', String(state.width), '-H', String(state.height),
    '--region', state.region.join(','), '-z', state.z];
  if (state.sphere) args.push('--sphere');
  for (const p of t.params) {
    const v = state.params[p.key];
    if (p.kind === 'ramp' || p.kind === 'veins') {
      args.push(p.opt, ...v.map((k) => `${k.colour}@${k.on ? k.at : '-1'}`));
    } else if (p.kind === 'tiles') {
      args.push(p.opt, ...v);
    } else {
      args.push(p.opt, v);
    }
  }
  return args.map(shellQuote).join(' ');
}

// The shortest decimal that reads back as the same float, as a C++ literal.
export function floatLiteral(x) {
  const f = Math.fround(x);
  if (Object.is(f, -0)) return '-0.0f';
  for (let digits = 1; digits <= 9; ++digits) {
    const s = f.toPrecision(digits);
    if (Math.fround(Number(s)) === f) {
      let lit = String(Number(s));
      if (!/[.e]/.test(lit)) lit += '.0';
      return `${lit}f`;
    }
  }
  return `${f}f`;
}
const rgbLiteral = (c) => `Text3DRGB{${c.map(floatLiteral).join(', ')}}`;

// The library call that computes one point of the current view, arguments in
// the header's order, with the colours as the linear values the page uses.
export function cppCall(state) {
  const t = byName(state.texture);
  const a = Array.from(packParams(state));
  const dim = String(a[0]);
  const f = (i) => floatLiteral(a[i]);
  const rgb = (i) => rgbLiteral(a.slice(i, i + 3));
  const keys = (i, n) => Array.from({ length: n }, (_, k) => `${rgb(i + 4 * k)}, ${f(i + 4 * k + 3)}`);
  const dir = () => ['KELDirectionX', 'KELDirectionY', 'KELDirectionZ'][a[6]];
  let call;
  switch (t.name) {
    case 'chessboard':
      call = `Chessboard(u, v, ${[0, 1, 2, 3, 4, 5].map(f).join(', ')}, ${rgb(6)}, ${rgb(9)}, ` +
        `${f(21)}, ${rgb(12)}, ${f(22)}, ${rgb(15)}, ${f(23)}, ${rgb(18)}, ${f(24)})`;
      break;
    case 'marble':
      call = `MarbleShader(${dim}, x, y, z, (unsigned char)${a[4]}, ${f(1)}, ${f(2)}, ${f(3)}, ` +
        `${f(5)}, ${keys(6, 5).join(', ')})`;
      break;
    case 'rock':
      call = `Rock(${dim}, x, y, z, (unsigned char)${a[4]}, ${f(1)}, ${f(2)}, ${f(3)}, ${f(5)}, ` +
        `${rgb(6)}, ${rgb(9)})`;
      break;
    case 'veins':
      call = `VeinPattern(${dim}, ${dir()}, x, y, z, ${a[4]}, ${f(7)}, ${f(1)}, ${f(2)}, ${f(3)}, ` +
        `${f(5)}, ${keys(8, 5).join(', ')})`;
      break;
    case 'veins-alternate':
      call = `VeinAlternateColorPattern(${dim}, ${dir()}, x, y, z, ${a[4]}, ${f(7)}, ${f(1)}, ` +
        `${f(2)}, ${f(3)}, ${f(5)}, ${rgb(8)}, 0.0f, ${keys(11, 4).join(', ')})`;
      break;
    case 'vnoise':
    case 'gnoise':
      call = `${t.call}(${dim}, x, y, z)`;
      break;
    default:
      call = `${t.call}(${dim}, x, y, z, ${f(1)}, ${f(2)}, ${f(3)})`;
  }
  const [x0, y0, x1, y1] = state.region.map(Number);
  const W = state.width;
  const H = state.height;
  const lines = [];
  const minus = (p, q) => (q < 0 ? `${p} - (${q})` : `${p} - ${q}`);
  if (state.sphere) {
    lines.push('// On the lit sphere, kelrma takes (x, y, z) at the surface point each pixel');
    lines.push('// sees and shades the result (tools/view.cpp); the texture call is:');
  } else {
    lines.push(`// Pixel (px, py) of a ${W} x ${H} image, top row first, y up, as kelrma maps it:`);
    lines.push(`double xd = ${x0} + (px + 0.5) * (${minus(x1, x0)}) / ${W};`);
    lines.push(`double yd = ${minus(y1, `(py + 0.5) * (${minus(y1, y0)}) / ${H}`)};`);
    if (t.planar) lines.push('float u = float(xd), v = float(yd);');
    else lines.push(`float x = float(xd), y = float(yd), z = ${floatLiteral(Number(state.z))};`);
  }
  lines.push(`${t.display ? 'float value' : 'Text3DRGB colour'} = ${call};`);
  return lines.join('\n');
}

// ---------------------------------------------------------------------------
// The URL holds the whole state.

export function encodeState(state, glow) {
  return new URLSearchParams({ s: JSON.stringify({ v: 1, tex: state, glow }) }).toString();
}

const HEX = /^#[0-9a-fA-F]{6}$/;
const isNumberText = (v, lo, hi, whole = false) => {
  if (typeof v !== 'string' || v.trim() === '') return false;
  const x = Number(v);
  return Number.isFinite(x) && x >= lo && x <= hi && (!whole || Number.isInteger(x));
};
const isKeys = (v, n) => Array.isArray(v) && v.length === n && v.every((k) => k &&
  HEX.test(k.colour) && isNumberText(k.at, -1e6, 1e6) && typeof k.on === 'boolean');

// A parameter value from a link, or undefined when it is not one the
// controls could have made.
function checkedParam(p, v) {
  switch (p.kind) {
    case 'int': return isNumberText(v, p.min, p.max, true) ? v : undefined;
    case 'float': return isNumberText(v, p.min, p.max) ? v : undefined;
    case 'enum': return p.values.includes(v) ? v : undefined;
    case 'colour': return HEX.test(v) ? v : undefined;
    case 'ramp': return isKeys(v, 5) ? v.map((k) => ({ colour: k.colour, at: k.at, on: k.on })) : undefined;
    case 'veins': return isKeys(v, 4) ? v.map((k) => ({ colour: k.colour, at: k.at, on: k.on })) : undefined;
    case 'tiles': return Array.isArray(v) && v.length >= 1 && v.length <= 4 &&
      v.every((c) => HEX.test(c)) ? [...v] : undefined;
    default: return undefined;
  }
}

export const MAX_VIEW_SIDE = 4096;

// A texture state from a link: every field the controls could not have made
// takes its default.
export function checkedState(d) {
  const t = byName(d && d.texture);
  if (!t) return null;
  const state = defaultState(t);
  for (const p of t.params) {
    const v = checkedParam(p, d.params && d.params[p.key]);
    if (v !== undefined) state.params[p.key] = v;
  }
  for (const k of ['width', 'height']) {
    if (Number.isInteger(d[k]) && d[k] >= 1 && d[k] <= MAX_VIEW_SIDE) state[k] = d[k];
  }
  if (typeof d.sphere === 'boolean') state.sphere = d.sphere;
  if (isNumberText(d.z, -1e7, 1e7)) state.z = d.z;
  const r = d.region;
  if (Array.isArray(r) && r.length === 4 && r.every((v) => isNumberText(v, -1e7, 1e7)) &&
      Number(r[0]) !== Number(r[2]) && Number(r[1]) !== Number(r[3])) {
    state.region = [...r];
  }
  return state;
}

export function decodeState(hash) {
  try {
    const q = new URLSearchParams(hash.replace(/^#/, ''));
    if (!q.has('s')) return null;
    const d = JSON.parse(q.get('s'));
    if (!d || d.v !== 1) return null;
    const tex = checkedState(d.tex);
    if (!tex) return null;
    return { tex, glow: d.glow && typeof d.glow === 'object' ? d.glow : null };
  } catch (e) {
    return null;
  }
}
