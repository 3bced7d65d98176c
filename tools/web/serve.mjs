// A static file server for the site, on 127.0.0.1 only.
//   node tools/web/serve.mjs DIR [PORT]        serves on PORT (8080; 0 for any free one); a
//                                             PORT that is taken ends it with one line and
//                                             exit code 1
//   node tools/web/serve.mjs DIR --from PORT   serves on the first free port from PORT on
// It prints the address and serves until stopped. Also imported by the browser tests:
// serve(dir, port) resolves to {url, close}.
//
// A browser that accepts brotli or gzip gets the .br or .gz copy the site's build wrote
// beside a file. Nothing outside DIR is served: a name is taken apart from DIR's real path
// and links are followed only as far as they stay inside it.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
};

// The copies the build writes, best first, by the encoding a browser asks for.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The file a request names, or null for one that names none: a broken escape, a NUL.
function requested(url) {
  try {
    const name = decodeURIComponent(new URL(url, 'http://127.0.0.1').pathname);
    return name.includes('\0') ? null : name;
  } catch {
    return null;
  }
}

// The encodings the request accepts (q=0 refuses one).
function accepted(request) {
  const header = String(request.headers['accept-encoding'] || '');
  const names = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      names.add(name);
    }
  }
  return names;
}

const inside = (root, file) => file === root || file.startsWith(root + path.sep);

// The real path of a regular file inside root, or null (no such file, not a regular file,
// or a link that leads out).
async function realFile(root, file) {
  try {
    const real = await fs.promises.realpath(file);
    if (!inside(root, real)) {
      return null;
    }
    const stat = await fs.promises.stat(real);
    return stat.isFile() ? {real} : null;
  } catch {
    return null;
  }
}

function fail(response, status) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  const text = {400: 'bad request\n', 403: 'forbidden\n', 404: 'not found\n'}[status];
  response.writeHead(status, {'content-type': 'text/plain'}).end(text);
}

async function answer(root, request, response) {
  let name = requested(request.url);
  if (name === null) {
    fail(response, 400);
    return;
  }
  if (name.endsWith('/')) {
    name += 'index.html';
  }
  const file = path.join(root, path.normalize(name));
  if (!inside(root, file) || request.method !== 'GET' && request.method !== 'HEAD') {
    fail(response, 403);
    return;
  }
  const found = await realFile(root, file);
  if (found === null) {
    // A link out of the site is as absent as a missing file.
    fail(response, 404);
    return;
  }
  const headers = {
    'content-type': TYPES[path.extname(file)] || 'application/octet-stream',
    'cache-control': 'no-cache',
  };
  let {real} = found;
  const wanted = accepted(request);
  for (const [encoding, suffix] of ENCODINGS) {
    const copy = wanted.has(encoding) ? await realFile(root, file + suffix) : null;
    if (copy !== null) {
      ({real} = copy);
      headers['content-encoding'] = encoding;
      break;
    }
  }
  // Caches (the browser's, a service worker's) keep each encoding apart.
  headers.vary = 'Accept-Encoding';
  // The whole file is read before the answer begins (the site's files are small), so that
  // a file that cannot be read is answered 403 or 404 and not cut short.
  let body = null;
  try {
    body = await fs.promises.readFile(real);
  } catch (error) {
    fail(response, error.code === 'EACCES' || error.code === 'EPERM' ? 403 : 404);
    return;
  }
  headers['content-length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    const failed = (error) => {
      server.off('listening', listening);
      reject(error);
    };
    const listening = () => {
      server.off('error', failed);
      resolve();
    };
    server.once('error', failed);
    server.once('listening', listening);
    server.listen(port, '127.0.0.1');
  });
}

// Serves dir on port (0: any free one); with tries > 1, on the first free one of tries
// ports from port on.
export async function serve(dir, port = 0, tries = 1) {
  const root = fs.realpathSync(path.resolve(dir));
  const server = http.createServer((request, response) => {
    answer(root, request, response).catch(() => fail(response, 404));
  });
  for (let i = 0;; ++i) {
    try {
      await listen(server, port === 0 ? 0 : port + i);
      break;
    } catch (error) {
      if (error.code !== 'EADDRINUSE' || i + 1 >= tries) {
        throw error;
      }
    }
  }
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    close: () => new Promise((done) => server.close(done)),
  };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, ...rest] = process.argv.slice(2);
  const from = rest[0] === '--from';
  const port = Number(from ? rest[1] : rest[0] || 8080);
  if (!dir || !fs.existsSync(path.join(dir, 'index.html')) || !Number.isInteger(port) ||
      port < 0 || port > 65535) {
    console.error('usage: node tools/web/serve.mjs SITE_DIR [PORT | --from PORT]' +
                  '  (SITE_DIR holds index.html)');
    process.exit(2);
  }
  try {
    const site = await serve(dir, port, from ? 100 : 1);
    if (port !== 0 && site.port !== port) {
      console.log(`Port ${port} is taken; serving on ${site.port} instead.`);
    }
    console.log(`Serving ${path.resolve(dir)} at ${site.url}  (Ctrl+C stops)`);
  } catch (error) {
    if (error.code === 'EADDRINUSE') {
      console.error(from ? `No free port from ${port} to ${port + 99} on 127.0.0.1.`
                         : `Port ${port} on 127.0.0.1 is taken: choose another with HG_WEB_PORT.`);
    } else {
      console.error(`Cannot serve on port ${port}: ${error.message}`);
    }
    process.exit(1);
  }
}
