// The nine images of `kelrma texture`, their parameters with the tool's
// defaults and ranges, and how a state becomes the entry layer's float array,
// a `kelrma` command line and the library calls. No DOM here: the tests load
// this module under Node as well.

// Parameter kinds: int, float, enum (values), colour (#rrggbb), ramp (five
// keys colour@position), veins (four colour@half-width), tiles (one to four
// colours). `opt` is the tool's option; `min`/`max` its range; `lo`/`hi` the
// slider's span where the range is too wide to drag through.
const fractal = (octaves) => [
  { key: 'dimension', label: 'dimension', opt: '--dimension', kind: 'int', def: 3, min: 1, max: 3,
    help: 'noise dimension: 1, 2 or 3' },
  { key: 'octaves', label: 'octaves', opt: '--octaves', kind: 'float', def: octaves, min: 0, max: 32, step: 0.1,
    help: 'octave count (fractional counts round up)' },
  { key: 'lacunarity', label: 'lacunarity', opt: '--lacunarity', kind: 'float', def: 2, min: 0, max: 16, step: 0.01,
    help: 'frequency factor between octaves' },
  { key: 'gain', label: 'gain', opt: '--gain', kind: 'float', def: 0.5, min: 0, max: 2, step: 0.01,
    help: 'amplitude factor between octaves' },
];
const feature = {
  key: 'featureSize', label: 'feature size', opt: '--feature-size', kind: 'float', def: 5, min: -1e6, max: 1e6,
  lo: -1, hi: 10, step: 0.01, help: 'feature size (5 or more: no fading)',
};
// The turbulence switch: the tool takes a byte (marble, rock: any non-zero
// byte is on) or an integer whose low byte is 1 (the veins); the page shows
// a checkbox and writes 1 or 0.
const turbulenceByte = (def, help, isOn) => ({
  key: 'turbulence', label: 'turbulence', opt: '--turbulence', kind: 'int', def, min: 0,
  max: 255, help, toggle: isOn,
});
const nonZero = (v) => Number(v) !== 0;
const lowByteOne = (v) => (Number(v) & 0xff) === 1;
const veinCommon = (warp) => [
  ...fractal(3),
  turbulenceByte(0, 'on: turbulence; off: fBm', lowByteOne),
  feature,
  { key: 'direction', label: 'direction', opt: '--direction', kind: 'enum', values: ['x', 'y', 'z'], def: 'x',
    help: 'axis the veins repeat along' },
  { key: 'warp', label: 'warp', opt: '--warp', kind: 'float', def: warp, min: -1e4, max: 1e4, lo: -4, hi: 4,
    step: 0.01, help: 'how far the noise pushes the veins' },
];

export const TEXTURES = [
  {
    name: 'chessboard', call: 'Chessboard', region: [0, 0, 1, 1], z: 0, planar: true,
    params: [
      { key: 'tileWidth', label: 'tile width', opt: '--tile-width', kind: 'float', def: 0.9, min: 0, max: 1e4, lo: 0,
        hi: 5, step: 0.01, help: 'tile width, in tenths of a unit' },
      { key: 'tileHeight', label: 'tile height', opt: '--tile-height', kind: 'float', def: 0.9, min: 0, max: 1e4, lo: 0,
        hi: 5, step: 0.01, help: 'tile height, in tenths of a unit' },
      { key: 'jointWidth', label: 'joint width', opt: '--joint-width', kind: 'float', def: 0.1, min: 0, max: 1e4, lo: 0,
        hi: 2, step: 0.01, help: 'joint width, in tenths of a unit' },
      { key: 'jointHeight', label: 'joint height', opt: '--joint-height', kind: 'float', def: 0.1, min: 0, max: 1e4,
        lo: 0, hi: 2, step: 0.01, help: 'joint height, in tenths of a unit' },
      { key: 'rowOffset', label: 'row offset', opt: '--row-offset', kind: 'float', def: 0, min: -1e4, max: 1e4, lo: -1,
        hi: 1, step: 0.01, help: 'shift of odd rows, in tile periods' },
      { key: 'filterWidth', label: 'filter width', opt: '--filter-width', kind: 'float', def: 0, min: 0, max: 0.5,
        step: 0.01, help: 'box filter width, in periods (0: smooth edges)' },
      { key: 'joint', label: 'joint colour', opt: '--joint', kind: 'colour', def: '#16181c', help: 'joint colour' },
      { key: 'tiles', label: 'tiles', opt: '--tile', kind: 'tiles', def: ['#ece6da', '#3b4352'],
        help: 'tile colours, cycled along the diagonals' },
    ],
  },
  {
    name: 'marble', call: 'MarbleShader', region: [0, 0, 5, 5], z: 0.3,
    params: [
      ...fractal(5), turbulenceByte(1, 'on: turbulence; off: fBm', nonZero), feature,
      { key: 'ramp', label: 'colour ramp', opt: '--ramp', kind: 'ramp',
        def: ['#2e333b@0', '#8a9099@0.1', '#cfcdc8@0.35', '#ecebe7@0.7', '#fdfcfa@1'],
        help: 'colour ramp' },
    ],
  },
  {
    name: 'rock', call: 'Rock', region: [0, 0, 6, 6], z: 0.3,
    params: [
      ...fractal(8), turbulenceByte(1, 'on: turbulence; off: fBm', nonZero), feature,
      { key: 'first', label: 'first colour', opt: '--first', kind: 'colour', def: '#4a443d',
        help: 'colour at pattern value 0' },
      { key: 'second', label: 'second colour', opt: '--second', kind: 'colour', def: '#b9b1a4',
        help: 'colour at pattern value 1' },
    ],
  },
  {
    name: 'veins', call: 'VeinPattern', region: [0, 0, 6, 6], z: 0.3,
    params: [
      ...veinCommon(1),
      { key: 'ramp', label: 'colour ramp', opt: '--ramp', kind: 'ramp',
        def: ['#efe7d8@0', '#e2d6c1@0.6', '#b38d62@0.86', '#6b452a@0.96', '#3d2716@1'],
        help: 'colour ramp' },
    ],
  },
  {
    name: 'veins-alternate', call: 'VeinAlternateColorPattern', region: [0, 0, 8, 8], z: 0.3,
    params: [
      ...veinCommon(0.8),
      { key: 'background', label: 'background', opt: '--background', kind: 'colour', def: '#efe8da',
        help: 'background colour' },
      { key: 'veins', label: 'veins', opt: '--vein', kind: 'veins',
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
  const plus = (p, q) => (q < 0 ? `${p} - ${-q}` : `${p} + ${q}`);
  if (state.sphere) {
    // tools/view.cpp's sphere, spelled out operation for operation.
    const z = floatLiteral(Number(state.z));
    lines.push(`// Pixel (px, py) of a ${W} x ${H} image on kelrma's lit sphere (--sphere),`,
      '// top row first; needs <algorithm> and <cmath>. The light, and the half',
      '// vector between it and the viewer:',
      'const double l0 = std::sqrt(-0.5 * -0.5 + 0.6 * 0.6 + 0.75 * 0.75);',
      'const double lx = -0.5 / l0, ly = 0.6 / l0, lz = 0.75 / l0;',
      'const double h0 = std::sqrt(lx * lx + ly * ly + (lz + 1.0) * (lz + 1.0));',
      'const double hx = lx / h0, hy = ly / h0, hz = (lz + 1.0) / h0;',
      `const double radius = 0.47 * ${Math.min(W, H)};`,
      `const double sx = (px + 0.5 - 0.5 * ${W}) / radius;`,
      `const double sy = (0.5 * ${H} - (py + 0.5)) / radius;`,
      'const double d = std::sqrt(sx * sx + sy * sy);',
      '// Coverage of the pixel by the disc, for a smooth silhouette.',
      'const double cover = std::clamp((1.0 - d) * radius + 0.5, 0.0, 1.0);',
      'Text3DRGB colour{0.012f, 0.012f, 0.012f};  // the backdrop',
      'if (cover > 0.0) {',
      '  double nx = sx, ny = sy, nz = 0.0;',
      '  if (d >= 1.0) {',
      '    nx = sx / d;',
      '    ny = sy / d;',
      '  } else {',
      '    nz = std::sqrt(1.0 - d * d);',
      '  }',
      '  // The region\'s centre is the sphere\'s, half its width the radius.',
      `  const double cx = 0.5 * (${plus(x0, x1)}), cy = 0.5 * (${plus(y0, y1)});`,
      `  const double rx = 0.5 * (${minus(x1, x0)}), ry = 0.5 * (${minus(y1, y0)});`);
    if (t.planar) {
      lines.push('  // A (u, v) pattern is wrapped by longitude and latitude.',
        '  const double pi = 3.14159265358979323846;',
        '  const double lon = std::atan2(nx, nz) / pi;',
        '  const double lat = std::asin(std::clamp(ny, -1.0, 1.0)) / pi * 2.0;',
        '  const float u = float(cx + lon * 2.0 * rx), v = float(cy + lat * ry);');
    } else {
      lines.push('  const float x = float(cx + nx * rx), y = float(cy + ny * ry), ' +
        `z = float(${z} + nz * rx);`);
    }
    if (t.display) {
      lines.push(`  const float value = ${call};`,
        '  // A noise value is taken as an sRGB-encoded grey, decoded to linear light.',
        '  auto decode = [](double e) {',
        '    if (!(e > 0.0)) return 0.0;',
        '    if (e >= 1.0) return 1.0;',
        '    return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);',
        '  };',
        '  const float grey = float(decode(value));',
        '  const Text3DRGB albedo{grey, grey, grey};');
    } else {
      lines.push(`  const Text3DRGB albedo = ${call};`);
    }
    lines.push('  const double diffuse = 0.1 + 0.9 * std::max(0.0, nx * lx + ny * ly + nz * lz);',
      '  const double specular = 0.2 * std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 60.0);',
      '  auto shade = [&](float a) {',
      '    return float((a * diffuse + specular) * cover + 0.012f * (1.0 - cover));',
      '  };',
      '  colour = {shade(albedo.r), shade(albedo.g), shade(albedo.b)};',
      '}');
    return lines.join('\n');
  }
  lines.push(`// Pixel (px, py) of a ${W} x ${H} image, top row first, y up, as kelrma maps it:`);
  lines.push(`double xd = ${x0} + (px + 0.5) * (${minus(x1, x0)}) / ${W};`);
  lines.push(`double yd = ${minus(y1, `(py + 0.5) * (${minus(y1, y0)}) / ${H}`)};`);
  if (t.planar) lines.push('float u = float(xd), v = float(yd);');
  else lines.push(`float x = float(xd), y = float(yd), z = ${floatLiteral(Number(state.z))};`);
  lines.push(`${t.display ? 'float value' : 'Text3DRGB colour'} = ${call};`);
  return lines.join('\n');
}

// The Python module's call that renders the current view (kelrmashaders'
// texture_image, with the tool's names: its options, dashes as underscores).
const PY_NAMES = {
  tileWidth: 'tile_width', tileHeight: 'tile_height', jointWidth: 'joint_width',
  jointHeight: 'joint_height', rowOffset: 'row_offset', filterWidth: 'filter_width',
  featureSize: 'feature_size', tiles: 'tile', veins: 'vein',
};
const pyNumber = (text) => String(Number(text));
export function pythonCall(state) {
  const t = byName(state.texture);
  const args = [`"${t.name}"`, String(state.width), String(state.height),
    `region=(${state.region.map(pyNumber).join(', ')})`, `z=${pyNumber(state.z)}`];
  for (const p of t.params) {
    const v = state.params[p.key];
    const name = PY_NAMES[p.key] || p.key;
    let value;
    if (p.kind === 'ramp' || p.kind === 'veins') {
      value = `[${v.map((k) => `("${k.colour}", ${k.on ? pyNumber(k.at) : '-1'})`).join(', ')}]`;
    } else if (p.kind === 'tiles') {
      value = `[${v.map((c) => `"${c}"`).join(', ')}]`;
    } else if (p.kind === 'colour' || p.kind === 'enum') {
      value = `"${v}"`;
    } else if (p.kind === 'int') {
      value = String(Math.trunc(Number(v)));
    } else {
      value = pyNumber(v);
    }
    args.push(`${name}=${value}`);
  }
  const lines = ['import kelrmashaders as k', ''];
  if (state.sphere) {
    lines.push('# The lit sphere is kelrma\'s and the page\'s alone: this is the flat view',
      '# of the same region.');
  }
  lines.push(`# (${state.height}, ${state.width}, 4) float32 RGBA, top row first: ` +
    (t.display ? 'the noise values as grey in r, g and b' : 'linear light') +
    ', what kelrma texture writes to an EXR');
  lines.push(pythonCallText('image = k.texture_image(', args));
  return lines.join('\n');
}

// A call with its arguments filled into lines of at most 88 characters.
export function pythonCallText(head, args) {
  const out = [];
  let line = head;
  args.forEach((a, i) => {
    const piece = `${a}${i < args.length - 1 ? ',' : ')'}`;
    if (line.length + 1 + piece.length > 88 && line.trim() !== '' && line !== head) {
      out.push(line);
      line = `    ${piece}`;
    } else {
      line += `${line === head ? '' : ' '}${piece}`;
    }
  });
  out.push(line);
  return out.join('\n');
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
