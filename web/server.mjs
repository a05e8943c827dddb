// A tiny static server for the built site, on 127.0.0.1 only. It sends the
// cross-origin isolation headers, so the page can share a cancel flag with
// the glow's worker (without them Cancel stops the worker instead).
// Usage: node server.mjs SITE_DIR [PORT] [plain]   (PORT 0: any free port;
// plain: without the isolation headers, as a bare static host serves it)
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';

const root = path.resolve(process.argv[2] || '.');
const port = Number(process.argv[3] ?? 8000);
const isolate = process.argv[4] !== 'plain';
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.wasm': 'application/wasm', '.png': 'image/png',
  '.jpg': 'image/jpeg', '.svg': 'image/svg+xml',
};

const notFound = (res) => res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');

// The file a request names, or null when it names nothing under the root
// (a prefix test alone would let a sibling folder such as site-private in).
function fileOf(pathname) {
  const file = path.resolve(root, `.${path.sep}${pathname}`);
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

const server = createServer((req, res) => {
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
  } catch {
    res.writeHead(400, { 'Content-Type': 'text/plain' }).end('bad request\n');
    return;
  }
  let file = pathname.includes('\0') ? null : fileOf(pathname);
  if (!file) {
    notFound(res);
    return;
  }
  try {
    if (statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!statSync(file).isFile()) throw new Error('not a file');
  } catch {
    notFound(res);
    return;
  }
  const headers = {
    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
  };
  if (isolate) {
    headers['Cross-Origin-Opener-Policy'] = 'same-origin';
    headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
  }
  const stream = createReadStream(file);
  stream.once('open', () => {
    res.writeHead(200, headers);
    stream.pipe(res);
  });
  stream.once('error', () => {
    if (!res.headersSent) notFound(res);
    else res.destroy();
  });
});
server.listen(port, '127.0.0.1', () => {
  console.log(`http://127.0.0.1:${server.address().port}/`);
});
