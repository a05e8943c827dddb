// A texture worker: renders bands of rows through the wasm entry layer.
// It keeps one module instance per noise-table kind (see tableKind in
// textures.js), so every image is computed with the tables a fresh `kelrma`
// process would make.
importScripts('../kelrma.js');
// The module sits beside index.html, one folder up. Each instance needs an
// object of its own: the factory makes the object it is given the module.
const settings = () => ({ locateFile: (file) => new URL(`../${file}`, self.location.href).href });

const instances = {};
const instance = (kind) => (instances[kind] ||= createKelrma(settings()));

// Scratch buffers in a module's heap, grown as needed; 0 when the heap has
// no room. malloc takes 32 bits: a larger count would wrap, so it is never
// passed on.
const HEAP_LIMIT = 2 ** 31;
function scratch(m, name, bytes) {
  const s = (m.scratch ||= {});
  if (!s[name] || s[name].bytes < bytes) {
    if (s[name]) m._free(s[name].ptr);
    s[name] = { ptr: bytes < HEAP_LIMIT ? m._malloc(bytes) : 0, bytes };
    if (!s[name].ptr) delete s[name];
  }
  return s[name] ? s[name].ptr : 0;
}

onmessage = async (event) => {
  const msg = event.data;
  if (msg.type === 'init') {
    const m = await instance('gradient');
    const decode = Array.from({ length: 256 }, (_, c) => m._kw_srgb_decode8(c));
    postMessage({ type: 'ready', decode });
    return;
  }
  if (msg.type !== 'rows') return;
  const m = await instance(msg.kind);
  const { texture, params, width, height, region, z, sphere, first, count } = msg;
  const pp = scratch(m, 'params', params.length * 4);
  const n = width * count * 4;
  const out = scratch(m, 'out', n * 4);
  if (!pp || !out) {
    postMessage({ type: 'rows', job: msg.job, first, count, rc: -2, ms: 0,
      data: new Float32Array(n) });
    return;
  }
  m.HEAPF32.set(params, pp >> 2);
  const t0 = performance.now();
  const rc = m._kw_render(texture, pp, params.length, width, height, region[0], region[1],
    region[2], region[3], z, sphere ? 1 : 0, first, count, out, n);
  const ms = performance.now() - t0;
  const data = m.HEAPF32.slice(out >> 2, (out >> 2) + n);
  postMessage({ type: 'rows', job: msg.job, first, count, rc, ms, data }, [data.buffer]);
};
