// Measures the site in headless Chromium: the time from the start of the page's load to
// its first picture, the intervals between ticks (the title for a while, then a race with
// Space held), and the size of the site as a server would send it compressed.
//   node tools/web/measure.mjs [SITE_DIR] [SECONDS]     (tests/web's modules installed)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launch, openPage, siteDir} from '../../tests/web/browser.mjs';
import {serve} from './serve.mjs';

const dir = process.argv[2] || siteDir;
const seconds = Number(process.argv[3] || 30);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}

function files(d) {
  return fs.readdirSync(d, {withFileTypes: true}).flatMap((e) =>
    e.isDirectory() ? files(path.join(d, e.name)) : [path.join(d, e.name)]);
}

function siteSize() {
  let raw = 0, gzip = 0, brotli = 0;
  for (const f of files(dir)) {
    const bytes = fs.readFileSync(f);
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, {level: 9}).length;
    brotli += zlib.brotliCompressSync(bytes).length;
  }
  return {raw, gzip, brotli};
}

const site = await serve(dir);
// Each load in a browser of its own, so that nothing of the site is cached yet.
const loads = [];
for (let i = 0; i < 5; ++i) {
  const cold = await launch();
  const page = await openPage(cold, site.url + 'index.html');
  await page.waitForFunction(() => window.hg && window.hg.firstPicture() !== null);
  loads.push(await page.evaluate(() => window.hg.firstPicture()));
  await cold.close();
}
const browser = await launch();
const page = await openPage(browser, site.url + 'index.html?measure');
await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
await sleep(seconds * 1000 / 3);
await page.keyboard.down('s');
await sleep(300);
await page.keyboard.up('s');
await page.keyboard.down(' ');
await sleep(seconds * 2000 / 3);
await page.keyboard.up(' ');
const ticks = await page.evaluate(() => window.hg.ticks());
const audio = await page.evaluate(() => window.hg.audio());
await browser.close();
await site.close();

const intervals = ticks.slice(1).map((t, i) => t - ticks[i]).sort((a, b) => a - b);
loads.sort((a, b) => a - b);
const size = siteSize();
const ms = (v) => v.toFixed(1) + ' ms';
console.log(`first picture: median ${ms(quantile(loads, 0.5))} of ${loads.length} loads, ` +
            `${ms(loads[0])} to ${ms(loads[loads.length - 1])}`);
console.log(`ticks: ${intervals.length} intervals, median ${ms(quantile(intervals, 0.5))}, ` +
            `99th percentile ${ms(quantile(intervals, 0.99))}, ` +
            `longest ${ms(intervals[intervals.length - 1])}`);
console.log(`sound: ${audio.blocks} blocks, ${audio.underruns} gaps`);
console.log(`site: ${size.raw} bytes, ${size.gzip} with gzip -9, ${size.brotli} with brotli`);
