// The static server: it serves only what is under its root, answers a
// request it cannot read with 400 and goes on serving.
// Usage: node tests/server.mjs
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const top = mkdtempSync(path.join(os.tmpdir(), 'kelrma-server-'));
const root = path.join(top, 'site');
mkdirSync(path.join(root, 'js'), { recursive: true });
// A sibling whose name starts with the root's: a prefix test without the
// separator lets it through.
mkdirSync(path.join(top, 'site-private'));
writeFileSync(path.join(root, 'index.html'), '<p>index</p>\n');
writeFileSync(path.join(root, 'js', 'a.js'), 'export {};\n');
writeFileSync(path.join(top, 'site-private', 'notes.txt'), 'private\n');
writeFileSync(path.join(top, 'secret.txt'), 'secret\n');

const server = spawn(process.execPath, [path.join(here, '../server.mjs'), root, '0'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
let exited = null;
server.once('exit', (code, signal) => { exited = signal || code; });
const base = await new Promise((resolve, reject) => {
  server.stdout.once('data', (d) => resolve(new URL(String(d).trim())));
  server.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
});

// A raw request path, sent as it is (no client-side normalisation).
const get = (rawPath) => new Promise((resolve) => {
  const req = http.request({ host: '127.0.0.1', port: base.port, path: rawPath }, (res) => {
    let body = '';
    res.on('data', (d) => { body += d; });
    res.on('end', () => resolve({ status: res.statusCode, body }));
  });
  req.on('error', (e) => resolve({ status: null, body: e.message }));
  req.end();
});

const cases = [
  // [path, status, what the body must not contain]
  ['/', 200],
  ['/js/a.js', 200],
  ['/..%2fsite-private/notes.txt', 404, 'private'],
  ['/..%2f..%2fsecret.txt', 404, 'secret'],
  ['/%2e%2e/secret.txt', 404, 'secret'],
  ['/js/..%2f..%2fsite-private%2fnotes.txt', 404, 'private'],
  ['/%E0%A4%A', 400],
  ['/%', 400],
  ['/missing.html', 404],
  ['/js/a.js', 200],
];
let failures = 0;
try {
  for (const [p, status, secret] of cases) {
    const r = await get(p);
    const ok = r.status === status && !(secret && r.body.includes(secret));
    if (!ok) ++failures;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${p}: ${r.status}${ok ? '' : ` (want ${status})`}`);
  }
  const alive = exited === null;
  if (!alive) ++failures;
  console.log(`${alive ? 'ok  ' : 'FAIL'} the server is still running` +
    (alive ? '' : ` (it exited: ${exited})`));
} finally {
  server.kill();
  rmSync(top, { recursive: true, force: true });
}
console.log(failures ? `${failures} failed` : 'all passed');
process.exit(failures ? 1 : 0);
