// What the browser tests share: Debian's Chromium, headless, driven by puppeteer-core, and
// the site served on 127.0.0.1.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

import {serve} from '../../tools/web/serve.mjs';

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.HG_SITE_DIR || path.join(top, 'build/web/site');
export const chromium = process.env.HG_CHROMIUM || '/usr/bin/chromium';

// A browser of its own: a fresh profile, nothing fetched from elsewhere.
export async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'hg-chromium-'));
  const args = [
    '--headless', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-gpu', '--disable-quic',
    `--user-data-dir=${profile}`, ...extraArgs,
  ];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          userDataDir: profile});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

export function serveSite() {
  return serve(siteDir);
}

// A new page that keeps its console errors and uncaught exceptions in page.errors.
export async function watchedPage(browser) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') {
      page.errors.push(m.text());
    }
  });
  page.on('pageerror', (e) => page.errors.push(String(e)));
  return page;
}

// Until the game has run n more ticks, counted from the call, and at least ms have passed:
// a key or a finger held for it has been seen by the game however slowly the machine runs.
export async function ticksPass(page, n, ms = 0) {
  const from = await page.evaluate(() => window.hg.state().ticks);
  if (ms > 0) {
    await new Promise((resolve) => setTimeout(resolve, ms));
  }
  await page.waitForFunction((t) => window.hg.state().ticks >= t, {timeout: 60000}, from + n);
}

// Such a page at url.
export async function openPage(browser, url) {
  const page = await watchedPage(browser);
  await page.goto(url);
  return page;
}
