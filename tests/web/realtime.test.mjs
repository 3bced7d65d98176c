// The page in real time, played through Chromium's keyboard: the tick, a race, the sound,
// the settings across a reload, the display rows, the boxes, focus and the end.
//
// Nothing here depends on how busy the machine is: a key is held until the game has ticked
// with it, waits are for what the game does, not for a time, and where a rate matters the
// page's own lateness (how late the browser ran its timers) tells a starved page from a
// fault of the game.
import assert from 'node:assert/strict';
import test from 'node:test';

import {launch, openPage, serveSite, ticksPass} from './browser.mjs';

const SETTINGS_KEY = 'hoxen-glimp/quorl008.cfg';
const NO_BEST_LAP = 5940000;
const MODE_RACE = 3;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const state = (page) => page.evaluate(() => window.hg.state());

async function gamePage(browser, site, query = '') {
  const page = await openPage(browser, site.url + 'index.html' + query);
  await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
  return page;
}

// Until the game has run n more ticks, or has stopped ticking for a box or its end.
async function ticksOrStop(page, n) {
  const from = (await state(page)).ticks;
  await page.waitForFunction((t) => window.hg.state().ticks >= t || !window.hg.state().running ||
                                    document.querySelector('dialog[open]') !== null,
                             {timeout: 20000}, from + n);
}

// A key held at least ms, and until the game has ticked with it; after it is let go, until
// the game has ticked again and reported what the key did.
async function hold(page, key, ms = 150) {
  const from = (await state(page)).ticks;
  await page.keyboard.down(key);
  await sleep(ms);
  const held = (await state(page)).ticks - from;
  if (held < 2) {
    await ticksOrStop(page, 2 - held);
  }
  await page.keyboard.up(key);
  await ticksOrStop(page, 2);
}

// The 12 bytes of a settings file: sound, padding, display row, best lap.
function settingsBytes(fSnd, dMode, best) {
  const b = Buffer.alloc(12);
  b.writeInt16LE(fSnd, 0);
  b.writeInt32LE(dMode, 4);
  b.writeInt32LE(best, 8);
  return b;
}

async function storedSettings(page) {
  const value = await page.evaluate((k) => window.localStorage.getItem(k), SETTINGS_KEY);
  return value === null ? null : Buffer.from(value, 'base64');
}

// The settings the next page of the site starts from, put in by a lock-step page, which
// neither reads nor writes them.
async function seedSettings(browser, site, bytes) {
  const page = await openPage(browser, site.url + 'index.html?lockstep');
  await page.evaluate((k, v) => window.localStorage.setItem(k, v), SETTINGS_KEY,
                      bytes.toString('base64'));
  await page.close();
}

function box(page, id) {
  return page.evaluate((id) => {
    const d = document.getElementById(id);
    return {
      open: d.open,
      caption: d.querySelector('.caption').textContent,
      text: id === 'box' ? document.getElementById('box-text').textContent : '',
      buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
    };
  }, id);
}

// The picture's place and size on the page, in CSS pixels, and whether it is full screen.
function pictureBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('picture').getBoundingClientRect();
    const full = document.fullscreenElement;
    return {x: r.x, y: r.y, w: r.width, h: r.height, full: full ? full.id : null};
  });
}

// The page as the browser has it when another tab is shown.
function hidePage() {
  Object.defineProperty(document, 'hidden', {value: true, configurable: true});
  Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
  document.dispatchEvent(new Event('visibilitychange'));
}

async function ticksGoOn(page, ms = 400) {
  const before = (await state(page)).ticks;
  await sleep(ms);
  return (await state(page)).ticks - before;
}

// The ticks go on: five more come, however long the machine takes.
async function ticksContinue(page) {
  await ticksPass(page, 5);
  return true;
}

test('the page in real time', async (t) => {
  const site = await serveSite();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
  });

  await t.test('loads without a console error and ticks every 24 ms', async () => {
    const page = await gamePage(browser, site);
    const ticks = await ticksGoOn(page, 1200);
    // The time the browser ran the page's timers late is time in which no tick could come.
    const late = (await page.evaluate(() => window.hg.lateness(1200))).within;
    const least = Math.floor(35 - late.total / 24);
    assert.ok(ticks >= least && ticks <= 55,
              `${ticks} ticks in 1.2 s (the page's timers were late by ${late.total} ms)`);
    const p = await pictureBox(page);
    // The page is 800 x 600: room for the picture at twice its size.
    assert.deepEqual([p.w, p.h, p.full], [640, 480, null], 'row 0: the largest whole factor');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  await t.test('S, then Space held for five seconds: a race whose clock runs', async () => {
    const page = await gamePage(browser, site);
    assert.equal((await page.evaluate(() => window.hg.audio())).state, 'none',
                 'no sound before the first key');
    const status = () => page.evaluate(() => document.getElementById('status').textContent);
    assert.match(await status(), /^Press a key to start the sound/);
    await hold(page, 's', 200);
    assert.equal((await page.evaluate(() => window.hg.audio())).state, 'running');
    assert.equal(await status(), 'F1 tells about the game.', 'the hint to start the sound goes');
    await page.keyboard.down(' ');
    // Lap timing starts at the start line.
    await page.waitForFunction(() => window.hg.state().clock > 0, {timeout: 30000});
    const early = await state(page);
    await sleep(2500);
    const late = await state(page);
    await page.keyboard.down('ArrowDown');
    await ticksPass(page, 3);
    await page.keyboard.up('ArrowDown');
    await page.keyboard.up(' ');
    assert.equal(late.mode, MODE_RACE);
    // Each tick's two frames count 20 to 100 ms each on the race clock.
    const ticks = late.ticks - early.ticks;
    assert.ok(ticks >= 20, `${ticks} ticks in 2.5 s`);
    assert.ok(late.clock - early.clock >= 40 * (ticks - 1) &&
              late.clock - early.clock <= 200 * (ticks + 1),
              `the race clock went from ${early.clock} to ${late.clock} in ${ticks} ticks`);
    const audio = await page.evaluate(() => window.hg.audio());
    // A block the game wrote late while the browser ran the page's timers late is the
    // machine's; one written late while the page had the time, the game's.
    const starved = `${audio.starved} blocks written late while the page was starved, ` +
                    `${audio.starvedUnderruns} of them after the output ran dry`;
    assert.equal(audio.underruns, 0,
                 `the wave blocks followed each other without a gap (${starved})`);
    // A block is written when the one before the last has played, so about a block of sound
    // (2,048 samples, less the tick's wait) is queued ahead of it, also for the first blocks
    // after the sound starts. The page gives the first block on a dry output 50 ms (552
    // samples); a block that had no more than that ahead of it was written as if the output
    // had just run dry. The bound leaves room for a stall of about 100 ms.
    assert.ok(audio.leastLead === null || audio.leastLead >= 700,
              `a block was queued only ${audio.leastLead} samples ahead of the output ` +
              `(${starved})`);
    assert.ok(audio.blocks - audio.starved >= 10, `${audio.blocks} wave blocks (${starved})`);
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space and the arrows scroll not');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // As iOS does on a tab switch, or a browser when another program takes the sound.
  await t.test('sound the browser stopped comes back at the next key', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      const Context = window.AudioContext;
      window.contexts = [];
      window.AudioContext = class extends Context {
        constructor(...args) {
          super(...args);
          window.contexts.push(this);
        }
      };
    });
    try {
      await page.goto(site.url);
      await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
      await hold(page, 's');
      await page.waitForFunction(() => window.hg.audio().state === 'running');
      await page.evaluate(() => window.contexts[0].suspend());
      await sleep(300);
      const stopped = (await page.evaluate(() => window.hg.audio())).blocks;
      await sleep(500);
      assert.ok((await page.evaluate(() => window.hg.audio())).blocks - stopped <= 1,
                'no block counts as played while the sound stands');
      await hold(page, '1');
      await page.waitForFunction(() => window.hg.audio().state === 'running', {timeout: 5000});
      await page.waitForFunction((n) => window.hg.audio().blocks >= n, {timeout: 10000},
                                 stopped + 3);
    } finally {
      await page.close();
    }
  });

  await t.test('wave blocks played one after the other join sample for sample', async () => {
    const page = await gamePage(browser, site);
    const result = await page.evaluate(async () => {
      const BLOCK = 2048, BLOCKS = 6, LEAD = 1000;
      const context = new OfflineAudioContext(1, LEAD + BLOCKS * BLOCK + 100, 11025);
      const blocks = [];
      for (let b = 0; b < BLOCKS; ++b) {
        // Every byte value, the extremes at the joins.
        const bytes = Uint8Array.from({length: BLOCK}, (_, i) => (i * 7 + b * 31) & 0xff);
        bytes[0] = 0x00;
        bytes[BLOCK - 1] = 0xff;
        blocks.push(bytes);
        window.hg.scheduleBlock(context, bytes, LEAD + b * BLOCK);
      }
      const out = (await context.startRendering()).getChannelData(0);
      let wrong = 0, first = -1;
      for (let i = 0; i < out.length; ++i) {
        const at = i - LEAD;
        const b = Math.floor(at / BLOCK);
        const want = at < 0 || b >= BLOCKS ? 0 : (blocks[b][at % BLOCK] - 128) / 128;
        if (out[i] !== want) {
          wrong += 1;
          first = first < 0 ? i : first;
        }
      }
      return {wrong, first};
    });
    assert.deepEqual(result, {wrong: 0, first: -1});
    await page.close();
  });

  // A key left held by mistake would, with Space, forget the best lap (E and Space).
  await t.test('a key goes up as the key it went down as', async () => {
    const cases = [
      // Dvorak's e lies on the place named KeyD; with Option held it types another sign.
      ['typed otherwise when let go', [['keydown', 'e', 'KeyD'], ['keyup', '∂', 'KeyD']]],
      // While Command is held, a macOS browser sends no key-up for the other keys.
      ['let go under Command', [['keydown', 'Meta', 'MetaLeft'], ['keydown', 'e', 'KeyE'],
                                ['keyup', 'Meta', 'MetaLeft']]],
    ];
    for (const [name, events] of cases) {
      await seedSettings(browser, site, settingsBytes(1, 0, 123456));
      const page = await gamePage(browser, site);
      try {
        for (const [type, key, code] of events) {
          await page.evaluate((type, key, code) => {
            window.dispatchEvent(new KeyboardEvent(type, {key, code, metaKey: code === 'KeyE'}));
          }, type, key, code);
          await sleep(100);
        }
        await hold(page, ' ', 300);
        assert.equal((await state(page)).lapBest, 123456, name);
      } finally {
        await page.close();
      }
    }
  });

  await t.test('the best lap and the display row survive a reload', async () => {
    await seedSettings(browser, site, settingsBytes(1, 0, 123456));
    const page = await gamePage(browser, site);
    assert.equal((await state(page)).lapBest, 123456, 'the best lap read from the storage');
    await hold(page, 'd');
    assert.equal((await state(page)).dMode, 1);
    assert.deepEqual(await storedSettings(page), settingsBytes(1, 0, 123456),
                     'written only when the game closes');
    await page.reload();
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    assert.deepEqual(await storedSettings(page), settingsBytes(1, 1, 123456),
                     'saved as the page was left');
    const s = await state(page);
    assert.deepEqual([s.dMode, s.lapBest], [1, 123456]);
    const p = await pictureBox(page);
    assert.deepEqual([p.w, p.h], [640, 480], 'row 1 doubles the picture');
    // Left while the about box is open: the game, waiting in the box, still shuts down.
    await hold(page, 'm');
    assert.equal((await state(page)).fSnd, 0);
    await hold(page, 'F1');
    await page.waitForFunction(() => document.getElementById('about').open);
    await page.reload();
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    assert.deepEqual(await storedSettings(page), settingsBytes(0, 1, 123456),
                     'saved as the page was left with the about box open');
    await page.close();
  });

  await t.test('the display rows: two windows and four full screens, crisp', async () => {
    await seedSettings(browser, site, settingsBytes(1, 0, NO_BEST_LAP));
    const page = await gamePage(browser, site);
    // The screen is 800 x 600: 320 x 240 rows scale by 2, 640 x 480 ones by 1; in the page,
    // both window rows have room for the picture at twice its size.
    const rows = [
      {dMode: 1, w: 640, h: 480, full: null},
      {dMode: 2, x: 80, y: 60, w: 640, h: 480, full: 'screen'},
      {dMode: 3, x: 80, y: 60, w: 640, h: 480, full: 'screen'},
      {dMode: 4, x: 240, y: 180, w: 320, h: 240, full: 'screen'},
      {dMode: 5, x: 80, y: 60, w: 640, h: 480, full: 'screen'},
      {dMode: 0, w: 640, h: 480, full: null},
    ];
    // The picture's box once the page has taken or left full screen as the row says.
    const settled = async (dMode, full) => {
      await page.waitForFunction((d, f) => window.hg.state().dMode === d &&
                                 (document.fullscreenElement?.id ?? null) === f,
                                 {timeout: 10000}, dMode, full);
      await sleep(100);
      return pictureBox(page);
    };
    for (const row of rows) {
      await hold(page, 'd');
      const p = await settled(row.dMode, row.full);
      const want = {x: row.x ?? p.x, y: row.y ?? p.y, w: row.w, h: row.h, full: row.full};
      assert.deepEqual(p, want, `row ${row.dMode}`);
    }
    // F11 and Alt+Enter switch between the window and full screen, as on the desktop.
    await hold(page, 'F11');
    assert.equal((await settled(2, 'screen')).full, 'screen');
    await page.keyboard.down('Alt');
    await hold(page, 'Enter');
    await page.keyboard.up('Alt');
    assert.equal((await settled(0, null)).full, null);
    const rendering = await page.evaluate(
        () => getComputedStyle(document.getElementById('picture')).imageRendering);
    assert.equal(rendering, 'pixelated');
    await page.close();
  });

  await t.test('where the page cannot go full screen, the game says so', async () => {
    await seedSettings(browser, site, settingsBytes(1, 1, NO_BEST_LAP));
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get: () => false});
    });
    await page.goto(site.url);
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    await hold(page, 'd');
    await page.waitForFunction(() => document.getElementById('box').open);
    assert.deepEqual(await box(page, 'box'), {
      open: true, caption: 'QUORL008',
      text: 'DirectXがｲﾝｽﾄｰﾙされていないので,\nﾌﾙｽｸﾘｰﾝ表示できません.',
      buttons: ['Retry', 'Cancel'],
    });
    assert.equal(await ticksGoOn(page, 300), 0, 'no tick while the box is open');
    await page.click('#box-buttons button');
    assert.equal((await box(page, 'box')).open, false);
    assert.ok(await ticksContinue(page), 'the ticks go on');
    assert.equal((await state(page)).dMode, 0, 'on to the next window row');
    await page.close();
  });

  await t.test('F1 opens the about box, and only "OK!" closes it', async () => {
    const page = await gamePage(browser, site);
    await hold(page, 'F1');
    await page.waitForFunction(() => document.getElementById('about').open);
    assert.deepEqual(await box(page, 'about'), {
      open: true, caption: 'Hoxen Glimp! について', text: '', buttons: ['OK!'],
    });
    assert.equal(await ticksGoOn(page, 300), 0, 'no tick while the box is open');
    await hold(page, 'Escape');
    assert.equal((await box(page, 'about')).open, true, 'Escape does not close it');
    const painted = await page.evaluate(() => {
      const c = document.getElementById('about-picture');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      return d.some((v, i) => i % 4 !== 3 && v !== 0);
    });
    assert.ok(painted, 'the about picture is shown');
    await page.click('#about-ok');
    assert.equal((await box(page, 'about')).open, false);
    assert.ok(await ticksContinue(page), 'the ticks go on');
    assert.equal((await state(page)).running, true, 'Escape went to the box, not the game');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  await t.test("the game's keys do only what the game does with them", async () => {
    const page = await gamePage(browser, site);
    await page.evaluate(() => {
      window.prevented = {};
      window.addEventListener('keydown', (e) => {
        window.prevented[e.code] = e.defaultPrevented;
      });
    });
    // Space and the arrows do not scroll, F1 opens no help, F11 is the game's full-screen
    // switch; keys the game lacks are left be, F12 too.
    const keys = [['Space', true], ['ArrowUp', true], ['ArrowDown', true], ['ArrowLeft', true],
                  ['ArrowRight', true], ['Numpad2', true], ['KeyA', false], ['F2', false],
                  ['F12', false], ['F11', true], ['F1', true]];
    for (const [key] of keys) {
      await hold(page, key, 40);
    }
    const prevented = await page.evaluate(() => window.prevented);
    assert.deepEqual(keys.map(([key]) => [key, prevented[key]]), keys);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    await page.close();
  });

  await t.test('a missing data file gives its message, and the game ends', async () => {
    const page = await browser.newPage();
    // The site's service worker would answer from its cache.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (new URL(request.url()).pathname.endsWith('/data/ql8_wav.dat')) {
        request.respond({status: 404, body: 'not found'});
      } else {
        request.continue();
      }
    });
    await page.goto(site.url);
    await page.waitForFunction(() => document.getElementById('box').open);
    assert.deepEqual(await box(page, 'box'), {
      open: true, caption: 'ファイルエラー',
      text: 'ファイル：ql8_wav.dat が見つかりません！\nプログラムを終了します.', buttons: ['OK'],
    });
    assert.equal(await page.evaluate(() => document.getElementById('status').textContent),
                 'File error: file ql8_wav.dat not found; the program will end',
                 'the status line says what the box says, not to press a key');
    await page.click('#box-buttons button');
    await page.waitForFunction(() => !document.getElementById('ended').hidden);
    assert.equal((await state(page)).ended, 1, 'the game did not run');
    await page.close();
  });

  await t.test('Escape ends the game with its settings saved; the page offers more', async () => {
    await seedSettings(browser, site, settingsBytes(1, 0, 123456));
    const page = await gamePage(browser, site);
    await hold(page, 'm');
    await hold(page, 'Escape');
    await page.waitForFunction(() => !document.getElementById('ended').hidden);
    assert.deepEqual(await storedSettings(page), settingsBytes(0, 0, 123456));
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
    assert.equal((await state(page)).fSnd, 0, 'sound off, as it was left');
    await page.close();
  });

  // The browser may discard a hidden page without a pagehide.
  await t.test('a hidden page has its settings saved at once', async () => {
    await seedSettings(browser, site, settingsBytes(1, 0, 123456));
    const page = await gamePage(browser, site);
    await hold(page, 'm');
    assert.deepEqual(await storedSettings(page), settingsBytes(1, 0, 123456), 'not yet');
    await page.evaluate(hidePage);
    await page.waitForFunction((k, v) => window.localStorage.getItem(k) === v, {timeout: 5000},
                               SETTINGS_KEY, settingsBytes(0, 0, 123456).toString('base64'));
    await page.close();
  });

  await t.test('storage that refuses the settings or a recording is said on the page',
               async () => {
    // The storage's refusal is on the console; the page's line says what was lost (for a
    // recording, the game's own line about it comes last).
    const storage = /storage is full or refuses this page/;
    const cases = [
      ['full', 'QuotaExceededError', /the settings \(sound, display mode, best lap\)/,
       /storage is full or refuses this page: the settings \(sound, display mode, best lap\)/],
      ['refused', 'SecurityError', /the recording of the last race/,
       /quorl008-last\.hgr: cannot be written; the last race is not kept/],
    ];
    for (const [name, error, what, line] of cases) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument((error) => {
        Storage.prototype.setItem = function () {
          throw new DOMException('no room', error);
        };
      }, error);
      page.on('console', (m) => {
        page.lines = (page.lines || '') + m.text() + '\n';
      });
      await page.goto(site.url + 'index.html');
      await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
      if (name === 'refused') {
        // A race is kept from its first tick of racing on: it must have had one.
        await hold(page, 's');
        await page.waitForFunction((race) => window.hg.state().mode === race &&
                                              window.hg.state().sMode === 1, {}, MODE_RACE);
        const ticks = await page.evaluate(() => window.hg.state().ticks);
        await page.waitForFunction((t) => window.hg.state().ticks > t + 2, {}, ticks);
      }
      await page.evaluate(hidePage);  // saves the settings and the race so far
      await page.waitForFunction((re) => new RegExp(re).test(
          document.getElementById('status').textContent), {timeout: 5000}, line.source);
      assert.match(page.lines, storage, `${name}: the storage's refusal on the console`);
      assert.match(page.lines, what, `${name}: what it refused on the console`);
      await page.close();
    }
  });

  await t.test('a hidden page or a window without the focus pauses the game', async () => {
    const page = await gamePage(browser, site);
    const cases = [
      ['blur', () => window.dispatchEvent(new FocusEvent('blur')),
       () => window.dispatchEvent(new FocusEvent('focus'))],
      ['hidden', hidePage, () => {
        delete document.hidden;
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      }],
    ];
    for (const [name, lose, regain] of cases) {
      await page.evaluate(lose);
      await sleep(100);
      assert.equal(await ticksGoOn(page, 300), 0, `${name}: no tick`);
      await page.evaluate(regain);
      assert.ok(await ticksContinue(page), `${name}: the ticks go on`);
    }
    await page.close();
  });

  await t.test('a page opened out of sight waits until it is shown', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(document, 'hidden', {value: true, configurable: true});
      Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
    });
    await page.goto(site.url);
    await page.waitForFunction(() => window.hg && window.hg.state().running);
    await sleep(500);
    assert.equal((await state(page)).ticks, 0);
    await page.evaluate(() => {
      delete document.hidden;
      delete document.visibilityState;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    assert.ok(await ticksContinue(page), 'the ticks go on');
    await page.close();
  });

  await t.test('the hidden word from key-downs, repeats counted', async () => {
    const cases = [
      {name: 'typed as the first keys', repeat: false, shown: true},
      {name: 'its first letter repeated', repeat: true, shown: false},
    ];
    for (const c of cases) {
      const page = await gamePage(browser, site);
      await page.keyboard.down('w');
      if (c.repeat) {
        await page.keyboard.down('w');  // an auto-repeat
      }
      await page.keyboard.up('w');
      await page.keyboard.type('umphaz', {delay: 30});
      await ticksPass(page, 20);  // 32 frames and more
      const shown = await page.evaluate(() => !document.getElementById('text').hidden);
      assert.equal(shown, c.shown, c.name);
      await page.close();
    }
  });
});
