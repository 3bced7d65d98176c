// Recordings in the browser: one named in the address or dropped on the page plays back in
// real time to the lap time it holds, without touching the settings; one from another site
// or a damaged one is refused with its reason; the best lap's recording is offered for
// download.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import {spawnSync} from 'node:child_process';
import zlib from 'node:zlib';

import {launch, openPage, serveSite, ticksPass, top} from './browser.mjs';
import {hgRun, runDir} from './hg_run.mjs';

const SETTINGS_KEY = 'hoxen-glimp/quorl008.cfg';
const BEST_LAP_KEY = 'hoxen-glimp/quorl008-best.hgr';
const LAST_RACE_KEY = 'hoxen-glimp/quorl008-last.hgr';
const MODE_RACE = 3;
// tools/targets/lap.hgr: a lap flown by the pilot, in 39,160 ms.
const LAP = fs.readFileSync(path.join(top, 'tools/targets/lap.hgr'));
const LAP_TIME = 39160;

const state = (page) => page.evaluate(() => window.hg.state());

// The lap with one answer of the wave device turned over, sealed again: the game leaves it at
// its first state check, at tick 63.
function divergingLap() {
  const b = Buffer.from(LAP);
  let at = 8 + 2;
  at += 1 + b[at];  // the program's name
  at += 8;          // the data files' hash
  at += 1 + (b[at] === 255 ? 0 : b[at]);  // the settings
  at += 16 + 8 + 8 + 4 + 4;  // the race kept, the ticks, the final hash, the best lap, the start-up
  at += 4 + b.readUInt32LE(at);  // the snapshot
  const events = b.readUInt32LE(at);
  at += 4 + 8;
  b[at + events] ^= 1;  // the first of the wave device's answers
  b.writeUInt32LE(zlib.crc32(b.subarray(0, b.length - 4)), b.length - 4);
  return b;
}

// The relative luminance of a CSS rgb() colour, and the contrast of two.
function luminance(css) {
  const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
    const c = Number(v) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
const status = (page) => page.evaluate(() => document.getElementById('status').textContent);

// A page whose requests for /recordings/NAME are answered with recordings[NAME].
async function pageWithRecordings(browser, recordings) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const name = new URL(request.url()).pathname.replace('/recordings/', '');
    if (request.url().includes('/recordings/') && name in recordings) {
      request.respond({status: 200, contentType: 'application/octet-stream',
                       body: recordings[name]});
    } else {
      request.continue();
    }
  });
  return page;
}

async function seed(browser, site, key, bytes) {
  const page = await openPage(browser, site.url + 'index.html?lockstep');
  await page.evaluate((k, v) => window.localStorage.setItem(k, v), key, bytes.toString('base64'));
  await page.close();
}

async function stored(page, key) {
  const value = await page.evaluate((k) => window.localStorage.getItem(k), key);
  return value === null ? null : Buffer.from(value, 'base64');
}

test('recordings in the browser', {concurrency: true}, async (t) => {
  const site = await serveSite();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
  });
  const settings = Buffer.from([1, 0, 0, 0, 1, 0, 0, 0, 0x40, 0xe2, 0x01, 0]);  // row 1, 123,456

  // The lap plays for 39 s: in a browser of its own (its settings are its own to check),
  // beside the other cases.
  const lap = t.test('?replay=URL plays the lap to its time and leaves the settings alone',
                     async () => {
    const own = await launch();
    try {
      await seed(own, site, SETTINGS_KEY, settings);
      const page = await pageWithRecordings(own, {'lap.hgr': LAP});
      await page.goto(site.url + 'index.html?replay=recordings/lap.hgr');
      await page.waitForFunction((race) => window.hg.state().mode === race, {timeout: 20000},
                                 MODE_RACE);
      assert.match(await status(page), /Playing a recording/);
      // The recording started from no settings: no best lap until its lap ends (at its own
      // pace: a page the machine starves plays it slower than its 39 s).
      await page.waitForFunction((lap) => window.hg.state().lapBest === lap, {timeout: 180000},
                                 LAP_TIME);
      await page.waitForFunction(() => window.hg.state().ended !== null, {timeout: 20000});
      assert.equal((await state(page)).ended, 0, 'played to its end without leaving it');
      assert.deepEqual(await stored(page, SETTINGS_KEY), settings);
      assert.deepEqual(page.errors, []);
    } finally {
      await own.close();
    }
  });

  await t.test("another site's recording or a damaged one is refused with its reason",
               async () => {
    const cases = [
      ['http://example.com/lap.hgr', /played only from this site/],
      ['recordings/damaged.hgr', /cannot be played: .*check sum/],
      ['recordings/none.hgr', /could not be fetched \(HTTP 404\)/],
    ];
    const damaged = Buffer.from(LAP);
    damaged[100] ^= 0x40;
    for (const [where, reason] of cases) {
      const page = await pageWithRecordings(browser, {'damaged.hgr': damaged});
      await page.goto(site.url + 'index.html?replay=' + encodeURIComponent(where));
      await page.waitForFunction(() => window.hg && window.hg.state().ended !== null);
      assert.match(await status(page), reason, where);
      assert.equal((await state(page)).ticks, 0, `${where}: no game ran`);
      // The page's button goes on to the game, not to the same refusal.
      await Promise.all([page.waitForNavigation(), page.click('#again')]);
      await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
      assert.equal(await page.evaluate(() => window.location.search), '', `${where}: the game`);
      assert.match(await status(page), /start the sound/);
      await page.close();
    }
  });

  await t.test('a race in the page is kept; it plays back in the page and verifies in hg-run',
               async () => {
    const page = await openPage(browser, site.url + 'index.html');
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    const hold = async (key, ms) => {
      await page.keyboard.down(key);
      await ticksPass(page, 2, ms);
      await page.keyboard.up(key);
    };
    await hold('s', 150);
    await page.keyboard.down(' ');
    await page.waitForFunction((race) => window.hg.state().mode === race, {}, MODE_RACE);
    await hold('ArrowUp', 500);
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.keyboard.down('q');
    await page.waitForFunction((race) => window.hg.state().mode !== race, {}, MODE_RACE);
    await page.keyboard.up('q');
    await page.keyboard.up(' ');
    const kept = await stored(page, LAST_RACE_KEY);
    assert.ok(kept !== null && kept.subarray(0, 8).toString() === 'HGREPLAY', 'the race is kept');
    await page.close();

    const back = await pageWithRecordings(browser, {'kept.hgr': kept});
    await back.goto(site.url + 'index.html?replay=recordings/kept.hgr');
    await back.waitForFunction(() => window.hg.state().ended !== null, {timeout: 60000});
    assert.equal((await state(back)).ended, 0, 'played back in the page without leaving it');
    await back.close();

    const dir = runDir();
    fs.writeFileSync(path.join(dir, 'kept.hgr'), kept);
    const run = spawnSync(hgRun, ['--dir', dir, '--replay', path.join(dir, 'kept.hgr'), '--verify',
                                  '--no-settings'], {encoding: 'utf8'});
    fs.rmSync(dir, {recursive: true, force: true});
    assert.equal(run.status, 0, run.stderr);
    assert.match(run.stdout, /state hash [0-9a-f]{16} after \d+ ticks, \d+ checks passed/);
  });

  await t.test('a recording the game leaves ends with the reason on the page', async () => {
    const page = await pageWithRecordings(browser, {'diverging.hgr': divergingLap()});
    await page.goto(site.url + 'index.html?replay=recordings/diverging.hgr');
    await page.waitForFunction(() => window.hg && window.hg.state().ended !== null,
                               {timeout: 20000});
    assert.equal((await state(page)).ended, 1);
    assert.match(await status(page), /^The recording stopped: replay: diverges at tick 63: /);
    assert.equal(await page.evaluate(() => document.getElementById('status').hidden), false);
    await page.close();
  });

  await t.test("the best lap's recording is offered for download", async () => {
    await seed(browser, site, BEST_LAP_KEY, LAP);
    const page = await openPage(browser, site.url + 'index.html');
    await page.waitForFunction(() => !document.getElementById('best-lap').hidden);
    const offered = await page.evaluate(async () => {
      const a = document.getElementById('best-lap-link');
      const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      return {name: a.download, bytes: Array.from(bytes)};
    });
    assert.equal(offered.name, 'quorl008-best.hgr');
    assert.deepEqual(Buffer.from(offered.bytes), LAP);
    const colours = await page.evaluate(() => [
      getComputedStyle(document.getElementById('best-lap-link')).color,
      getComputedStyle(document.body).backgroundColor,
    ]);
    assert.ok(contrast(...colours) >= 4.5, `the link's contrast: ${colours}`);
    await page.close();
  });

  await t.test('a recording opened with the page\'s button is played', async () => {
    const page = await openPage(browser, site.url + 'index.html');
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'hg-open-')), 'lap.hgr');
    fs.writeFileSync(file, LAP);
    const [chooser] = await Promise.all([page.waitForFileChooser(),
                                         page.click('.file-button')]);
    await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
    fs.rmSync(path.dirname(file), {recursive: true, force: true});
    assert.equal(await page.evaluate(() => window.location.search), '?replay-dropped');
    await page.waitForFunction((race) => window.hg && window.hg.state().mode === race,
                               {timeout: 20000}, MODE_RACE);
    assert.match(await status(page), /Playing a recording/);
    await page.close();
  });

  await t.test('a recording dropped on the page is played', async () => {
    const page = await openPage(browser, site.url + 'index.html');
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    await page.evaluate((bytes) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'lap.hgr'));
      document.body.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true}));
    }, Array.from(LAP));
    await page.waitForFunction(() => window.location.search === '?replay-dropped');
    await page.waitForFunction((race) => window.hg && window.hg.state().mode === race,
                               {timeout: 20000}, MODE_RACE);
    assert.match(await status(page), /Playing a recording/);
    await page.close();
  });
  await lap;
});
