// The glow's workers: the image is split into bands of rows, each glowed by
// the library's region glow from its rows grown by the kernel's reach, so the
// bands together are, bit for bit, the one-thread glow of the whole image and
// do its work once. Bands go to whichever worker is free; progress is the
// share of all rows done; a flag in shared memory stops every worker at its
// next row, and without shared memory Cancel restarts the workers instead.

// Bands per worker: a few, so that a band of many sources does not leave the
// other workers idle at the end.
const BANDS_PER_WORKER = 4;
// What the bands' source rows may take in all workers' heaps at once.
const MEMORY_BUDGET = 1536 * 1024 * 1024;

export class GlowPool {
  constructor(count) {
    this.count = count;
    this.run = null;
    this.#start();
  }

  get size() { return this.workers.length; }

  #start() {
    this.workers = Array.from({ length: this.count }, () => {
      const w = new Worker(new URL('./glow_worker.js', import.meta.url));
      w.onmessage = (e) => this.#receive(w, e.data);
      return w;
    });
  }

  // The synthetic scene, from the first worker: resolves with its pixels or
  // with { error }.
  scene(job, width, height) {
    if (this.sceneWaiter) this.sceneWaiter.resolve({ replaced: true });
    return new Promise((resolve) => {
      const msg = { type: 'scene', job, width, height };
      this.sceneWaiter = { job, resolve, msg };
      this.workers[0].postMessage(msg);
    });
  }

  // Glows source ({ width, height, data }) with params. flag: an Int32Array
  // over shared memory that stops the run, or null. onProgress gets the
  // percentage done. Resolves with { status: 'done', data } | { status:
  // 'cancelled' } | { status: 'refused' } and the run's timings.
  glow(job, source, params, flag, onProgress) {
    return new Promise((resolve) => {
      const { width, height } = source;
      this.run = { job, source, params, flag, onProgress, resolve, width, height, t0:
        performance.now(), reach: null, bands: [], next: 0, out: 0, rowsDone: 0, partial: new Map(),
        result: null, status: 'done', seenAt: null, stoppedAt: 0, longestRowMs: 0, polls: 0 };
      this.workers[0].postMessage({ type: 'reach', job, width, height, params });
    });
  }

  // The fast glow of the whole image on the first worker (not bit for bit:
  // a preview). Resolves as glow does.
  fast(job, source, params, flag) {
    return new Promise((resolve) => {
      const t0 = performance.now();
      this.run = { job, fast: true, resolve, t0 };
      const data = source.data.slice();
      this.workers[0].postMessage({ type: 'fast', job, width: source.width, height: source.height,
        params, flag: flag ? flag.buffer : null, source: data }, [data.buffer]);
    });
  }

  // Ends the workers and starts new ones: stops a run without shared
  // memory, and gives back the heaps a refused glow grew.
  restart() { this.abort(); }

  // Without shared memory: stops the run by ending the workers.
  abort() {
    const r = this.run;
    for (const w of this.workers) w.terminate();
    this.run = null;
    this.#start();
    if (this.sceneWaiter) this.workers[0].postMessage(this.sceneWaiter.msg);
    if (r) r.resolve({ status: 'cancelled', byRestart: true });
  }

  #plan(r, reach) {
    const { width, height } = r;
    r.reach = reach;
    const bandRows = Math.max(1, Math.ceil(height / (this.workers.length * BANDS_PER_WORKER)));
    for (let first = 0; first < height; first += bandRows) {
      r.bands.push({ first, count: Math.min(bandRows, height - first) });
    }
    // Each worker holds a kernel (n x n cells of four floats) and, for the
    // band in flight, its source rows and its result.
    const n = 2 * reach + 1;
    const workerBytes = n * n * 16 + Math.min(height, bandRows + 2 * reach) * width * 16 +
      bandRows * width * 16;
    r.parallel = Math.max(1, Math.min(this.workers.length, Math.floor(MEMORY_BUDGET / workerBytes)));
    for (const w of this.workers.slice(0, r.parallel)) this.#dispatch(w, r);
  }

  #dispatch(w, r) {
    if (r.status !== 'done' || r.next >= r.bands.length) return;
    if (r.flag && Atomics.load(r.flag, 0) !== 0) {
      r.status = 'cancelled';
      return;
    }
    const b = r.bands[r.next++];
    const sourceFirst = Math.max(0, b.first - r.reach);
    const sourceEnd = Math.min(r.height, b.first + b.count + r.reach);
    const source = r.source.data.slice(sourceFirst * r.width * 4, sourceEnd * r.width * 4);
    r.out += 1;
    w.postMessage({ type: 'band', job: r.job, width: r.width, height: r.height, params: r.params,
      sourceFirst, sourceRows: sourceEnd - sourceFirst, first: b.first, count: b.count,
      flag: r.flag ? r.flag.buffer : null, source }, [source.buffer]);
  }

  #finish(r, status) {
    if (this.run !== r) return;
    this.run = null;
    r.resolve({ status, data: status === 'done' ? r.result : null, ms: performance.now() - r.t0,
      reach: r.reach, bands: r.bands.length, parallel: r.parallel, seenAt: r.seenAt,
      stoppedAt: r.stoppedAt, longestRowMs: r.longestRowMs, polls: r.polls,
      lastPercent: (100 * r.rowsDone) / r.height });
  }

  #receive(w, msg) {
    if (msg.type === 'scene' || (msg.type === 'error' && this.sceneWaiter &&
        msg.job === this.sceneWaiter.job)) {
      const s = this.sceneWaiter;
      this.sceneWaiter = null;
      if (s) s.resolve(msg.type === 'scene' ? msg : { error: msg.message });
      return;
    }
    const r = this.run;
    if (!r || msg.job !== r.job) return;
    if (msg.type === 'fast') {
      this.run = null;
      r.resolve({ status: msg.rc === 0 ? 'done' : msg.rc === 1 ? 'cancelled' : 'refused',
        data: msg.data, ms: performance.now() - r.t0, parallel: 1 });
      return;
    }
    if (msg.type === 'reach') {
      if (msg.reach < 0) this.#finish(r, 'refused');
      else this.#plan(r, msg.reach);
      return;
    }
    if (msg.type === 'progress') {
      r.partial.set(msg.first, msg.rows);
      let rows = r.rowsDone;
      for (const v of r.partial.values()) rows += v;
      r.onProgress((100 * rows) / r.height);
      return;
    }
    if (msg.type !== 'band') return;
    r.out -= 1;
    r.partial.delete(msg.first);
    r.polls += msg.polls;
    r.longestRowMs = Math.max(r.longestRowMs, msg.longestRowMs);
    r.stoppedAt = Math.max(r.stoppedAt, msg.stoppedAt);
    if (msg.seenAt !== null) r.seenAt = r.seenAt === null ? msg.seenAt : Math.min(r.seenAt, msg.seenAt);
    if (msg.rc === 0 && !r.result) {
      try {
        r.result = new Float32Array(r.width * r.height * 4);
      } catch {
        msg.rc = -3;
      }
    }
    if (msg.rc === 0) {
      r.result.set(msg.data, msg.first * r.width * 4);
      r.rowsDone += msg.count;
    } else if (r.status === 'done') {
      r.status = msg.rc === 1 ? 'cancelled' : 'refused';
    }
    if (r.status === 'done' && r.rowsDone === r.height) {
      this.#finish(r, 'done');
      return;
    }
    this.#dispatch(w, r);
    if (r.out === 0 && (r.status !== 'done' || r.next >= r.bands.length)) this.#finish(r, r.status);
  }
}
