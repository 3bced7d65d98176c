// The site's file server: a request that names no file (a broken escape, a NUL) is answered
// 400 and the server goes on; a path that climbs out of its directory stays inside it, and
// so does a link; a file it may not read is answered 403 and the server goes on; the
// compressed copies go to browsers that accept them; a port that is taken is said in one
// line, or the next free one is taken.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import zlib from 'node:zlib';

import {serve} from '../../tools/web/serve.mjs';
import {top} from './browser.mjs';

const SERVER = path.join(top, 'tools/web/serve.mjs');

function siteDir(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-serve-'));
  fs.chmodSync(dir, 0o755);
  fs.writeFileSync(path.join(dir, 'index.html'), 'page');
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), {recursive: true});
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

// The server as tools/dev.sh starts it; as root, as nobody, whom file modes bind. Resolves
// once it has said where it serves, with what it printed.
function startServer(args) {
  const child = spawn(process.execPath, [SERVER, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
    ...(process.getuid?.() === 0 ? {uid: 65534, gid: 65534} : {}),
  });
  let out = '', err = '';
  child.stdout.on('data', (d) => {
    out += d;
  });
  child.stderr.on('data', (d) => {
    err += d;
  });
  const ended = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  const started = new Promise((resolve) => {
    const look = () => {
      const m = out.match(/at (http:\S+)/);
      if (m) {
        resolve({url: m[1], out});
      }
    };
    child.stdout.on('data', look);
    ended.then(() => resolve(null));
  });
  return {child, started, ended, output: () => ({out, err})};
}

// A port that something else holds, until released.
async function takenPort() {
  const holder = net.createServer();
  await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
  return {port: holder.address().port, release: () => new Promise((r) => holder.close(r))};
}

test('the file server', async (t) => {
  await t.test('bad requests are answered and the server goes on serving', async () => {
    const dir = siteDir({});
    const server = await serve(dir);
    try {
      const cases = [
        ['%E0%A4%A', 400],
        ['a%00b', 400],
        ['..%2F..%2Fetc%2Fpasswd', 404],
        ['missing.js', 404],
        ['', 200],
      ];
      for (const [name, want] of cases) {
        const response = await fetch(server.url + name);
        assert.equal(response.status, want, name);
      }
      assert.equal(await (await fetch(server.url)).text(), 'page');
    } finally {
      await server.close();
      fs.rmSync(dir, {recursive: true});
    }
  });

  await t.test('links are followed only within the site', async () => {
    const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-outside-'));
    fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
    const dir = siteDir({'data/inside.txt': 'inside'});
    fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(dir, 'secret.txt'));
    fs.symlinkSync(outside, path.join(dir, 'elsewhere'));
    fs.symlinkSync('data/inside.txt', path.join(dir, 'inside-link.txt'));
    const server = await serve(dir);
    try {
      const cases = [
        ['secret.txt', 404, null],
        ['elsewhere/secret.txt', 404, null],
        ['inside-link.txt', 200, 'inside'],
        ['data/inside.txt', 200, 'inside'],
      ];
      for (const [name, want, text] of cases) {
        const response = await fetch(server.url + name);
        assert.equal(response.status, want, name);
        const body = await response.text();
        if (text !== null) {
          assert.equal(body, text, name);
        } else {
          assert.doesNotMatch(body, /secret/, name);
        }
      }
    } finally {
      await server.close();
      fs.rmSync(dir, {recursive: true});
      fs.rmSync(outside, {recursive: true});
    }
  });

  await t.test('a file that cannot be read is refused and the server goes on', async () => {
    const dir = siteDir({'locked.js': 'hidden', 'open.js': 'shown'});
    fs.chmodSync(path.join(dir, 'locked.js'), 0o000);
    const server = startServer([dir, '0']);
    try {
      const started = await server.started;
      assert.ok(started, `the server started: ${JSON.stringify(server.output())}`);
      const locked = await fetch(started.url + 'locked.js');
      assert.ok(locked.status === 403 || locked.status === 404, `locked.js: ${locked.status}`);
      assert.doesNotMatch(await locked.text(), /hidden/);
      const open = await fetch(started.url + 'open.js');
      assert.equal(open.status, 200, 'and goes on serving');
      assert.equal(await open.text(), 'shown');
    } finally {
      server.child.kill();
      await server.ended;
      fs.rmSync(dir, {recursive: true});
    }
  });

  await t.test("the compressed copies go to a browser that accepts them", async () => {
    const text = 'the game '.repeat(200);
    const dir = siteDir({'game.js': text, 'only.css': 'plain'});
    fs.writeFileSync(path.join(dir, 'game.js.gz'), zlib.gzipSync(text));
    fs.writeFileSync(path.join(dir, 'game.js.br'), zlib.brotliCompressSync(text));
    const server = await serve(dir);
    const get = (name, acceptEncoding, method = 'GET') => new Promise((resolve, reject) => {
      const url = new URL(server.url + name);
      import('node:http').then(({default: http}) => {
        const request = http.request(url, {method, headers: {'accept-encoding': acceptEncoding}},
                                     (response) => {
          const chunks = [];
          response.on('data', (c) => chunks.push(c));
          response.on('end', () => resolve({headers: response.headers,
                                            body: Buffer.concat(chunks)}));
        });
        request.on('error', reject);
        request.end();
      });
    });
    try {
      const cases = [
        ['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
        ['gzip', 'gzip', zlib.gunzipSync],
        ['br;q=0, gzip', 'gzip', zlib.gunzipSync],
        ['identity', undefined, (b) => b],
        ['', undefined, (b) => b],
      ];
      for (const [accept, encoding, decode] of cases) {
        const {headers, body} = await get('game.js', accept);
        assert.equal(headers['content-encoding'], encoding, accept);
        assert.equal(headers.vary, 'Accept-Encoding', accept);
        assert.equal(headers['content-type'], 'text/javascript; charset=utf-8', accept);
        assert.equal(Number(headers['content-length']), body.length, accept);
        assert.equal(decode(body).toString(), text, accept);
      }
      const head = await get('game.js', 'br', 'HEAD');
      assert.equal(head.headers['content-encoding'], 'br');
      assert.equal(head.body.length, 0);
      const plain = await get('only.css', 'br, gzip');
      assert.equal(plain.headers['content-encoding'], undefined, 'no copy: the file itself');
      assert.equal(plain.body.toString(), 'plain');
    } finally {
      await server.close();
      fs.rmSync(dir, {recursive: true});
    }
  });

  await t.test('a port that is taken: one line and exit 1, or the next free one', async () => {
    const dir = siteDir({});
    const taken = await takenPort();
    try {
      const named = startServer([dir, String(taken.port)]);
      assert.equal(await named.ended, 1);
      const {out, err} = named.output();
      assert.equal(out, '');
      assert.match(err, new RegExp(`^Port ${taken.port} on 127.0.0.1 is taken: .*\\n$`));
      assert.equal(err.split('\n').length, 2, 'one line');

      const next = startServer([dir, '--from', String(taken.port)]);
      try {
        const started = await next.started;
        assert.ok(started, JSON.stringify(next.output()));
        assert.match(started.out, new RegExp(`^Port ${taken.port} is taken; serving on \\d+`));
        assert.notEqual(new URL(started.url).port, String(taken.port));
        assert.equal(await (await fetch(started.url)).text(), 'page');
      } finally {
        next.child.kill();
        await next.ended;
      }
    } finally {
      await taken.release();
      fs.rmSync(dir, {recursive: true});
    }
  });
});
