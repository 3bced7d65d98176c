// Measures the site in headless Chromium: the time from the start of the page's load to
// its first picture; the intervals between ticks, the page's busy time per tick and the
// sound's gaps in the title for a while and then a race with Space held, once at the
// machine's speed and once with Chromium's CPU slowed six times (as a slow phone); and the
// size of the site as it is sent, with and without the compressed copies.
//   node tools/web/measure.mjs [SITE_DIR] [SECONDS] [RATES]   (tests/web's modules installed)
// RATES: the CPU slow-downs to measure, comma-separated (1,6).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launch, openPage, siteDir} from '../../tests/web/browser.mjs';
import {serve} from './serve.mjs';

const dir = process.argv[2] || siteDir;
const seconds = Number(process.argv[3] || 30);
const rates = (process.argv[4] || '1,6').split(',').map(Number);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

function files(d) {
  return fs.readdirSync(d, {withFileTypes: true}).flatMap((e) =>
    e.isDirectory() ? files(path.join(d, e.name)) : [path.join(d, e.name)]);
}

// The site's files as a browser gets them: each file, or the copy that the server sends a
// browser accepting brotli (or only gzip) instead.
function siteSize() {
  let raw = 0, gzip = 0, brotli = 0;
  const all = new Set(files(dir));
  for (const f of all) {
    if (f.endsWith('.gz') || f.endsWith('.br')) {
      continue;
    }
    const size = fs.statSync(f).size;
    const gz = all.has(f + '.gz') ? fs.statSync(f + '.gz').size : size;
    const br = all.has(f + '.br') ? fs.statSync(f + '.br').size : gz;
    raw += size;
    gzip += gz;
    brotli += br;
  }
  const wasm = path.join(dir, 'hoxen-glimp.wasm');
  return {raw, gzip, brotli, wasm: fs.statSync(wasm).size,
          wasmGzip: fs.statSync(wasm + '.gz').size, wasmBrotli: fs.statSync(wasm + '.br').size};
}

const ms = (v) => v.toFixed(1) + ' ms';

function summary(sorted) {
  return `median ${ms(quantile(sorted, 0.5))}, 99th percentile ${ms(quantile(sorted, 0.99))}, ` +
         `longest ${ms(sorted[sorted.length - 1])}`;
}

// The title for a third of the time, then a race with Space held, at a CPU slow-down.
async function run(browser, site, rate) {
  const page = await openPage(browser, site.url + 'index.html?measure');
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate});
  await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2, {timeout: 60000});
  await sleep(seconds * 1000 / 3);
  await page.keyboard.down('s');
  await sleep(300);
  await page.keyboard.up('s');
  await page.keyboard.down(' ');
  await sleep(seconds * 2000 / 3);
  await page.keyboard.up(' ');
  const result = await page.evaluate(() => ({
    ticks: window.hg.ticks(), busy: window.hg.busy(), audio: window.hg.audio(),
    lateness: window.hg.lateness().worst, state: window.hg.state(),
  }));
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
  await page.close();
  return result;
}

function report(rate, r) {
  const intervals = r.ticks.slice(1).map((t, i) => t - r.ticks[i]).sort((a, b) => a - b);
  const busy = r.busy.samples.slice().sort((a, b) => a - b);
  const mean = (total) => total / Math.max(1, r.busy.ticks);
  console.log(`CPU slowed ${rate} times:`);
  console.log(`  ticks: ${intervals.length} intervals, ${summary(intervals)}`);
  console.log(`  busy per tick: ${summary(busy)}, mean ${ms(mean(r.busy.total))} ` +
              `(of it the picture ${ms(mean(r.busy.picture))}, the sound ` +
              `${ms(mean(r.busy.sound))}, the game the rest)`);
  console.log(`  sound: ${r.audio.blocks} blocks, ${r.audio.underruns} gaps, ` +
              `least lead ${Math.round(r.audio.leastLead)} samples, ${r.audio.starved} blocks late while ` +
              `the page was starved (${r.audio.starvedUnderruns} gaps)`);
  console.log(`  the page's timers late by ${ms(r.lateness)} at worst; ended in mode ` +
              `${r.state.mode} with the race clock at ${r.state.clock} ms`);
}

const site = await serve(dir);
console.log(`machine: ${os.cpus()[0].model}, ${os.cpus().length} cores, load ` +
            os.loadavg().map((l) => l.toFixed(1)).join(' '));
// Each load in a browser of its own, so that nothing of the site is cached yet.
const loads = [];
for (let i = 0; i < 5; ++i) {
  const cold = await launch();
  const page = await openPage(cold, site.url + 'index.html');
  await page.waitForFunction(() => window.hg && window.hg.firstPicture() !== null);
  loads.push(await page.evaluate(() => window.hg.firstPicture()));
  await cold.close();
}
loads.sort((a, b) => a - b);
console.log(`first picture: median ${ms(quantile(loads, 0.5))} of ${loads.length} loads, ` +
            `${ms(loads[0])} to ${ms(loads[loads.length - 1])}`);
for (const rate of rates) {
  const browser = await launch();
  report(rate, await run(browser, site, rate));
  await browser.close();
}
await site.close();
const size = siteSize();
console.log(`site: ${size.raw} bytes, ${size.gzip} as sent with gzip, ${size.brotli} with ` +
            `brotli; the program ${size.wasm} bytes, ${size.wasmGzip} gzip, ${size.wasmBrotli} ` +
            'brotli');
