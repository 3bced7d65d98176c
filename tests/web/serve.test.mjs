// The site's file server: a request that names no file (a broken escape, a NUL) is answered
// 400 and the server goes on; a path that climbs out of its directory stays inside it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import {serve} from '../../tools/web/serve.mjs';

test('bad requests are answered and the server goes on serving', {timeout: 20000}, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-serve-'));
  fs.writeFileSync(path.join(dir, 'index.html'), 'page');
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
