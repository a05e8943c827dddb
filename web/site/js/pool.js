// The texture workers: one per core up to a limit, sharing the rows of an
// image in bands. A new render replaces the one in progress: bands still
// running or waiting in a worker finish there but their rows are dropped.
const DEPTH = 2;

export class RenderPool {
  constructor(count) {
    this.workers = [];
    this.job = 0;
    this.req = null;
    this.ready = Promise.all(Array.from({ length: count }, () => {
      const w = new Worker(new URL('./render_worker.js', import.meta.url));
      w.pending = 0;
      this.workers.push(w);
      return new Promise((resolve) => {
        w.onmessage = (e) => {
          if (e.data.type === 'ready') {
            w.onmessage = (ev) => this.#receive(w, ev.data);
            resolve(e.data.decode);
          }
        };
        w.postMessage({ type: 'init' });
      });
    })).then((tables) => tables[0]);
  }

  get size() { return this.workers.length; }

  // req: { texture, kind, params, width, height, region, z, sphere }.
  // Resolves with { data, ms } when every row is in, or with null when a
  // later render replaced this one.
  render(req) {
    if (this.req) this.req.resolve(null);
    const job = ++this.job;
    return new Promise((resolve) => {
      // About 16k pixels a band: small enough to share well, large enough
      // that messaging costs little.
      const band = Math.max(1, Math.min(req.height, Math.ceil(16384 / req.width)));
      let data;
      try {
        data = new Float32Array(req.width * req.height * 4);
      } catch {
        resolve({ failed: true });
        return;
      }
      this.req = { ...req, job, resolve, band, next: 0, done: 0, data, t0: performance.now() };
      for (const w of this.workers) this.#fill(w);
    });
  }

  // Each worker holds up to DEPTH bands, so that when it finishes one the
  // next is already waiting: with one band at a time it would idle for
  // every round trip of messages.
  #fill(w) {
    while (w.pending < DEPTH && this.#dispatch(w));
  }

  #dispatch(w) {
    const r = this.req;
    if (!r || r.next >= r.height) return false;
    const first = r.next;
    const count = Math.min(r.band, r.height - first);
    r.next += count;
    w.pending += 1;
    w.postMessage({ type: 'rows', job: r.job, texture: r.texture, kind: r.kind, params: r.params,
      width: r.width, height: r.height, region: r.region, z: r.z, sphere: r.sphere, first, count });
    return true;
  }

  #receive(w, msg) {
    w.pending -= 1;
    const r = this.req;
    if (r && msg.job === r.job) {
      if (msg.rc !== 0) r.failed = true;
      r.data.set(msg.data, msg.first * r.width * 4);
      r.done += msg.count;
      if (r.done === r.height) {
        this.req = null;
        r.resolve({ data: r.data, ms: performance.now() - r.t0, failed: r.failed === true });
      }
    }
    this.#fill(w);
  }
}
