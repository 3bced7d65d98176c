// The page's lock-step mode against the native hg-run, on the same keys: the trace lines
// tick by tick, the wave blocks byte by byte, and the canvas pixel by pixel at every tick
// whose last picture hg-run wrote out.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import {launch, openPage, serveSite} from './browser.mjs';
import {fields, hgRun, lockstep, runDir} from './hg_run.mjs';
import {readIndexedPng, wavSamples} from './png.mjs';

// hg-run writes every EVERY-th picture; EVERY is odd, so every other one of them is the
// last picture of its tick, the one the canvas shows when the tick is over: a sixth of
// the ticks are compared.
const EVERY = 3;
const OPENING_TO_DEMO_TICKS = 1050;
const LAP_TICK_LIMIT = 4000;

// The trace lines of each tick, by the tick each line names.
function linesPerTick(trace, ticks) {
  const perTick = Array.from({length: ticks}, () => '');
  for (const line of trace.split('\n')) {
    if (line !== '') {
      perTick[fields(line).tick] += line + '\n';
    }
  }
  return perTick;
}

// The ticks whose last picture hg-run wrote, with the file of each.
function picturedTicks(perTick, framesDir) {
  const pictured = new Map();
  perTick.forEach((text, tick) => {
    const lines = text.trim().split('\n').filter((l) => l !== '');
    if (lines.length > 0) {
      const frame = fields(lines[lines.length - 1]).frame;
      const file = path.join(framesDir, `frame-${String(frame).padStart(6, '0')}.png`);
      if (frame % EVERY === 0 && fs.existsSync(file)) {
        pictured.set(tick, file);
      }
    }
  });
  return pictured;
}

// A picture's RGBA bytes in one 32-bit number: the same function runs in the page.
function pictureHash(rgba) {
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2);
  let h = 0x811c9dc5;
  for (let i = 0; i < words.length; ++i) {
    h = Math.imul(h ^ words[i], 16777619) >>> 0;
  }
  return h;
}

// Runs the ticks in the page: each tick's trace lines, every wave block written, the ticks
// after which the canvas does not hold the picture expected (a tick -> hash table), and
// the canvas (RGBA, base64) after the first of them.
function runPage(page, keysPerTick, expected) {
  return page.evaluate((keysPerTick, expected, hashSource) => {
    const hash = new Function('return ' + hashSource)();
    const base64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 8192) {
        s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return btoa(s);
    };
    const canvas = document.getElementById('picture');
    const context = canvas.getContext('2d', {willReadFrequently: true});
    const lines = [];
    const wrong = [];
    let firstWrong = null;
    keysPerTick.forEach((keys, tick) => {
      lines.push(window.hg.tick(keys));
      if (expected[tick] !== undefined) {
        const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
        if (hash(data) !== expected[tick]) {
          wrong.push(tick);
          firstWrong = firstWrong || {tick, picture: base64(data)};
        }
      }
    });
    return {lines, wrong, firstWrong, blocks: base64(window.hg.blocks())};
  }, keysPerTick, expected, pictureHash.toString());
}

// The hash of every picture hg-run wrote at the end of a tick.
function expectedPictures(pictured) {
  const expected = {};
  for (const [tick, file] of pictured) {
    expected[tick] = pictureHash(readIndexedPng(file).rgba);
  }
  return expected;
}

async function lockstepPage(browser, site) {
  const page = await openPage(browser, site.url + 'index.html?lockstep');
  await page.waitForFunction(() => window.hg);
  await page.evaluate(() => window.hg.ready);
  return page;
}

function assertSameTraces(pageLines, nativeLines) {
  assert.equal(pageLines.length, nativeLines.length);
  for (let t = 0; t < nativeLines.length; ++t) {
    assert.equal(pageLines[t], nativeLines[t], `the trace lines of tick ${t}`);
  }
}

function assertSameBlocks(pageBlocks, nativeSamples) {
  const blocks = Buffer.from(pageBlocks, 'base64');
  assert.equal(blocks.length, nativeSamples.length, 'bytes of wave blocks');
  const at = blocks.findIndex((b, i) => b !== nativeSamples[i]);
  assert.equal(at, -1, `the first differing sample is at byte ${at}`);
}

function assertSamePictures(run, pictured) {
  if (run.firstWrong === null) {
    return;
  }
  const {tick, picture} = run.firstWrong;
  const want = readIndexedPng(pictured.get(tick));
  const got = Buffer.from(picture, 'base64');
  let differing = 0, first = -1;
  for (let i = 0; i < got.length; i += 4) {
    if (got.readUInt32LE(i) !== want.rgba.readUInt32LE(i)) {
      differing += 1;
      first = first < 0 ? i / 4 : first;
    }
  }
  assert.fail(`the canvas differs from hg-run's picture after ${run.wrong.length} of ` +
              `${pictured.size} ticks (${run.wrong.slice(0, 10).join(', ')}...); after tick ` +
              `${tick}, ${differing} pixels differ from ${path.basename(pictured.get(tick))}, ` +
              `the first at (${first % want.width}, ${Math.floor(first / want.width)})`);
}

// Holds S, lets go, then flies along the tunnel at half speed, steering by the trace:
// the nose's rate aimed at a pitch that brings the craft back to the axis.
function pilot(tick, last) {
  if (tick < 4) {
    return ['S'];
  }
  if (tick < 6 || last.mode !== 3) {
    return [];
  }
  const clamp = (v, limit) => Math.max(-limit, Math.min(limit, v));
  const keys = last.s_v < 50 ? ['SPACE'] : [];
  const rate = clamp(0.3 * (clamp(-0.05 * last.dis_y, 10) - last.roll_x), 6);
  if (last.s_r < rate - 0.2) {
    keys.push('UP');
  } else if (last.s_r > rate + 0.2) {
    keys.push('DOWN');
  }
  return keys;
}

test('the page in lock-step is hg-run', async (t) => {
  assert.ok(fs.existsSync(hgRun), `${hgRun} is built (HG_RUN names another)`);
  const site = await serveSite();
  const browser = await launch();
  const dir = runDir();
  t.after(async () => {
    await browser.close();
    await site.close();
    fs.rmSync(dir, {recursive: true, force: true});
  });

  await t.test('the opening, the title and the demo to tick 1,050', async () => {
    const framesDir = path.join(dir, 'opening-frames');
    const native = spawnSync(hgRun, [
      '--dir', dir, '--ticks', String(OPENING_TO_DEMO_TICKS), '--no-settings',
      '--trace', path.join(dir, 'opening.txt'), '--wav', path.join(dir, 'opening.wav'),
      '--frames', framesDir, '--every', String(EVERY)], {stdio: 'inherit'});
    assert.equal(native.status, 0);
    const nativeLines = linesPerTick(fs.readFileSync(path.join(dir, 'opening.txt'), 'utf8'),
                                     OPENING_TO_DEMO_TICKS);
    const pictured = picturedTicks(nativeLines, framesDir);
    assert.ok(pictured.size >= 20, `${pictured.size} ticks to compare pictures at`);
    const modes = new Set(nativeLines.map((l) => fields(l).mode));
    assert.deepEqual([...modes].sort(), [0, 1, 2], 'the run shows the opening, title and demo');

    const page = await lockstepPage(browser, site);
    const keys = Array.from({length: OPENING_TO_DEMO_TICKS}, () => []);
    const run = await runPage(page, keys, expectedPictures(pictured));
    assertSameTraces(run.lines, nativeLines);
    assertSameBlocks(run.blocks, wavSamples(path.join(dir, 'opening.wav')));
    assertSamePictures(run, pictured);

    // Keys it cannot read: hg.tick throws, and no tick runs.
    await assert.rejects(page.evaluate(() => window.hg.tick(['S', 'NOSUCHKEY'])),
                         /unknown key "NOSUCHKEY"/);
    assert.equal(await page.evaluate(() => window.hg.blocks().length),
                 Buffer.from(run.blocks, 'base64').length);
    const next = fields(await page.evaluate(() => window.hg.tick([])));
    assert.deepEqual([next.tick, next.mode], [OPENING_TO_DEMO_TICKS, 1]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  await t.test('a lap flown by a scripted pilot', async () => {
    const framesDir = path.join(dir, 'lap-frames');
    const wav = path.join(dir, 'lap.wav');
    const native = lockstep(dir, ['--no-settings', '--wav', wav, '--frames', framesDir,
                                  '--every', String(EVERY)]);
    const keysPerTick = [];
    const nativeLines = [];
    let last = {mode: 0};
    for (let tick = 0; tick < LAP_TICK_LIMIT && !(last.mode === 3 && last.f_play); ++tick) {
      const keys = pilot(tick, last);
      keysPerTick.push(keys);
      const text = await native.tick(keys);
      nativeLines.push(text);
      last = fields(text.trim().split('\n').pop());
    }
    assert.equal(await native.end(), 0);
    assert.ok(last.f_play === 1 && last.lap_best < 5940000, 'the pilot has finished a lap');
    const pictured = picturedTicks(nativeLines, framesDir);
    assert.ok(pictured.size >= 20, `${pictured.size} ticks to compare pictures at`);

    const page = await lockstepPage(browser, site);
    const run = await runPage(page, keysPerTick, expectedPictures(pictured));
    assertSameTraces(run.lines, nativeLines);
    assertSameBlocks(run.blocks, wavSamples(wav));
    assertSamePictures(run, pictured);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
