// The installable page: its manifest and icons; the service worker that keeps the site, so
// that with the browser offline a reload plays; a new build of the site replacing the
// cache of the old one as a whole.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import {serve} from '../../tools/web/serve.mjs';
import {launch, openPage, siteDir, ticksPass, top} from './browser.mjs';

const MODE_RACE = 3;

// The width and height of a PNG file, from its header.
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// A copy of the built site that a test may change and build again.
function siteCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-site-'));
  fs.cpSync(siteDir, dir, {recursive: true});
  return dir;
}

// The page.js of the copy changed, and the build's last step run again: a new build.
function rebuild(dir, marker) {
  fs.appendFileSync(path.join(dir, 'page.js'), `\n// ${marker}\n`);
  const source = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-web-src-'));
  for (const f of ['index.html', 'sw.js']) {
    fs.copyFileSync(path.join(top, 'src/platform/web', f), path.join(source, f));
  }
  const run = spawnSync(process.execPath, [path.join(top, 'tools/web/pack_site.mjs'), dir, source],
                        {encoding: 'utf8'});
  fs.rmSync(source, {recursive: true, force: true});
  assert.equal(run.status, 0, run.stderr);
  return run.stdout.match(/site build ([0-9a-f]+)/)[1];
}

async function playing(page) {
  await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2, {timeout: 20000});
}

// Waits until the page is controlled by an active worker of the build it names.
async function kept(page) {
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
  });
  await page.reload();
  await playing(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

// The caches of the site and the builds the page's files name.
function pageBuilds(page) {
  return page.evaluate(async () => ({
    version: window.hg.version,
    caches: (await caches.keys()).filter((k) => k.startsWith('hoxen-glimp-')),
    loaded: [...new Set(performance.getEntriesByType('resource').map((e) => new URL(e.name))
      .filter((u) => u.searchParams.has('v')).map((u) => u.searchParams.get('v')))],
  }));
}

test('the installable page, offline', async (t) => {
  const dir = siteCopy();
  const site = await serve(dir);
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });

  await t.test('the manifest parses, names the app and its icons, which exist', async () => {
    const page = await openPage(browser, site.url + 'index.html');
    const href = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
    const manifest = JSON.parse(await (await fetch(href)).text());
    assert.equal(manifest.name, 'Hoxen Glimp!');
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
    assert.equal(manifest.orientation, 'landscape');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
    const sizes = [];
    for (const icon of manifest.icons) {
      const response = await fetch(new URL(icon.src, href));
      assert.equal(response.status, 200, icon.src);
      assert.equal(response.headers.get('content-type'), 'image/png');
      const [w, h] = pngSize(Buffer.from(await response.arrayBuffer()));
      assert.equal(`${w}x${h}`, icon.sizes, icon.src);
      sizes.push(icon.sizes);
    }
    assert.deepEqual(sizes.sort(), ['192x192', '512x512']);
    await page.close();
  });

  await t.test('the worker keeps the site; offline, a reload plays', async () => {
    const page = await openPage(browser, site.url + 'index.html');
    await playing(page);
    await kept(page);
    const builds = await pageBuilds(page);
    assert.deepEqual(builds.caches, [`hoxen-glimp-${builds.version}`]);
    await page.setOfflineMode(true);
    try {
      await page.reload();
      await playing(page);
      await page.keyboard.down('s');
      await ticksPass(page, 2, 150);
      await page.keyboard.up('s');
      await page.keyboard.down(' ');
      await page.waitForFunction((race) => window.hg.state().mode === race, {timeout: 30000},
                                 MODE_RACE);
      // Lap timing starts at the start line.
      await page.waitForFunction(() => window.hg.state().clock > 0, {timeout: 30000});
      await page.keyboard.up(' ');
      assert.deepEqual(page.errors, []);
    } finally {
      await page.setOfflineMode(false);
      await page.close();
    }
  });

  await t.test("a new build's files replace the old cache, never a mix", async () => {
    const page = await openPage(browser, site.url + 'index.html');
    await playing(page);
    await kept(page);
    const old = await pageBuilds(page);
    const version = rebuild(dir, 'the next build');
    assert.notEqual(version, old.version);
    // The first load after the new build may still be the old one's, whole; the new worker
    // then takes over, and a later load is the new build's, whole. The page asks for the new
    // worker itself (the browser looks for one when it sees fit) and waits for it to have
    // kept the new build and dropped the old one before loading again; a starved machine
    // takes its time over that, so the limit is a generous one.
    const until = Date.now() + 120000;
    for (;;) {
      await page.reload();
      await playing(page);
      const now = await pageBuilds(page);
      assert.equal(now.loaded.length, 1, `the files of one build: ${now.loaded}`);
      assert.equal(now.loaded[0], now.version);
      if (now.version === version && now.caches.length === 1) {
        break;
      }
      assert.ok(Date.now() < until, `the new build took over within two minutes: ${now.version}`);
      await page.evaluate(async () => {
        await (await navigator.serviceWorker.getRegistration())?.update().catch(() => {});
      });
      await page.waitForFunction(async (v) => {
        const kept = (await caches.keys()).filter((k) => k.startsWith('hoxen-glimp-'));
        return kept.length === 1 && kept[0] === `hoxen-glimp-${v}`;
      }, {timeout: 20000, polling: 250}, version).catch(() => {});
    }
    const now = await pageBuilds(page);
    assert.equal(now.version, version);
    assert.deepEqual(now.caches, [`hoxen-glimp-${version}`], 'the old cache is gone');
    const pageJs = await page.evaluate(async (v) => (await caches.open(`hoxen-glimp-${v}`)).match(
        `page.js?v=${v}`).then((r) => r.text()), version);
    assert.match(pageJs, /the next build/);
    await page.setOfflineMode(true);
    try {
      await page.reload();
      await playing(page);
      assert.equal((await pageBuilds(page)).version, version, 'offline: the new build');
    } finally {
      await page.setOfflineMode(false);
      await page.close();
    }
  });
});
