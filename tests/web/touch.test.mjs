// The page on a phone or a tablet: touch emulated through the DevTools protocol, in both
// orientations. Taps and holds on the controls start a race, accelerate, steer and answer
// RETRY?; several fingers at once; a finger that slides off, a cancelled touch, a hidden
// page let go; the picture's size at several page sizes; a gamepad the page reads races.
// What the game did is read back from the race the page kept, played by hg-run.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';

import {launch, openPage, serveSite, ticksPass} from './browser.mjs';
import {fields, hgRun, runDir} from './hg_run.mjs';
import {controlAt, fingerDown, fingerMove, fingerUp, press, touchCancel,
        touchPage} from './touch.mjs';

const LAST_RACE_KEY = 'hoxen-glimp/quorl008-last.hgr';
const SETTINGS_KEY = 'hoxen-glimp/quorl008.cfg';
const MODE_TITLE = 1, MODE_RACE = 3;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const state = (page) => page.evaluate(() => window.hg.state());
const touchKeys = (page) => page.evaluate(() => window.hg.touchKeys());

// Every key let go: at once, or, for a tap's keys, once the game has ticked with them.
async function keysLetGo(page, what) {
  await page.waitForFunction(() => window.hg.touchKeys().length === 0, {timeout: 30000})
    .catch(async () => assert.deepEqual(await touchKeys(page), [], what));
}

async function ready(page) {
  await page.waitForFunction(() => window.hg && window.hg.state().ticks > 2);
}

// The trace of the race the page kept last, as hg-run plays it back: one record per frame.
function keptRace(bytes) {
  const dir = runDir();
  try {
    const file = path.join(dir, 'kept.hgr');
    const trace = path.join(dir, 'trace.txt');
    fs.writeFileSync(file, bytes);
    const run = spawnSync(hgRun, ['--dir', dir, '--replay', file, '--verify', '--no-settings',
                                  '--trace', trace], {encoding: 'utf8'});
    assert.equal(run.status, 0, run.stderr);
    return fs.readFileSync(trace, 'utf8').trim().split('\n').map(fields);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

async function storedRace(page) {
  const value = await page.evaluate((k) => window.localStorage.getItem(k), LAST_RACE_KEY);
  assert.ok(value !== null, 'the race was kept');
  return Buffer.from(value, 'base64');
}

// Answers the page's question (LEAVE, FORGET BEST) with its Yes or No button, by touch.
async function answerQuestion(page, yes) {
  await page.waitForFunction(() => document.getElementById('ask').open);
  const at = await page.evaluate((id) => {
    const r = document.getElementById(id).getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2};
  }, yes ? 'ask-yes' : 'ask-no');
  await fingerDown(page, 9, at);
  await sleep(60);
  await fingerUp(page, 9);
  await page.waitForFunction(() => !document.getElementById('ask').open);
}

// Where the picture and every control shown lie, and whether the page scrolls.
function layoutOf(page) {
  return page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width, h: r.height};
    };
    const controls = [...document.querySelectorAll('.ctl')]
      .filter((el) => el.getBoundingClientRect().width > 0 &&
                      getComputedStyle(el).visibility === 'visible')
      .map((el) => ({key: el.dataset.key || null, action: el.dataset.action || null,
                     text: el.textContent.trim(), font: parseFloat(getComputedStyle(el).fontSize),
                     ...box(el)}));
    return {picture: box(document.getElementById('picture')), controls,
            scrolls: document.documentElement.scrollHeight > window.innerHeight ||
                     document.documentElement.scrollWidth > window.innerWidth};
  });
}

const overlaps = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

const ORIENTATIONS = [
  {name: 'portrait 390 x 844', w: 390, h: 844, answer: 'Y'},
  {name: 'landscape 844 x 390', w: 844, h: 390, answer: 'N'},
];

// A race by touch in one orientation, in a browser of its own (the race the page keeps is
// in its storage): tap to start, hold to fly and steer, answer RETRY?.
async function raceByTouch(site, o) {
  const browser = await launch();
  try {
    const page = await touchPage(browser, site.url + 'index.html', o.w, o.h);
    await ready(page);
    const status = () => page.evaluate(() => document.getElementById('status').textContent);
    assert.match(await status(), /^Tap to start the sound/);
    const before = await layoutOf(page);
    assert.equal(before.scrolls, false, 'the picture and the controls fit without scrolling');
    assert.deepEqual(before.controls.filter((c) => c.key === 'S').length, 1, 'START is shown');
    for (const c of before.controls) {
      assert.ok(!overlaps(c, before.picture), `${c.text} does not cover the picture`);
      assert.ok(c.font >= 11, `${c.text} is legible`);
      assert.ok(c.w >= 44 && c.h >= 40, `${c.text} is large enough for a finger`);
    }

    // A tap far shorter than a tick still starts the race, and starts the sound.
    await press(page, 'S', 0);
    await page.waitForFunction((race) => window.hg.state().mode === race, {timeout: 30000},
                               MODE_RACE);
    await page.waitForFunction(() => window.hg.audio().state === 'running', {timeout: 30000});
    assert.equal(await status(), 'ABOUT tells about the game.');
    const racing = await layoutOf(page);
    assert.deepEqual(racing.controls.filter((c) => c.key === 'S'), [], 'START is gone');
    for (const key of ['SPACE', 'UP', 'DOWN']) {
      assert.equal(racing.controls.filter((c) => c.key === key).length, 1, `${key} is shown`);
    }

    // One thumb on ACCEL past the start line (the lap's clock runs), the other steers
    // meanwhile: down, then up, each for a while and some ticks of the game.
    await fingerDown(page, 1, await controlAt(page, 'SPACE'));
    await page.waitForFunction(() => window.hg.state().clock > 0, {timeout: 60000});
    await fingerDown(page, 2, await controlAt(page, 'UP'));
    await ticksPass(page, 5, 400);
    assert.deepEqual((await touchKeys(page)).sort(), ['SPACE', 'UP']);
    await fingerUp(page, 2);
    await sleep(200);
    await fingerDown(page, 2, await controlAt(page, 'DOWN'));
    await ticksPass(page, 5, 400);
    await fingerUp(page, 2);
    await fingerUp(page, 1);
    await keysLetGo(page, 'every finger lifted lets its key go');

    // The craft stands still after the start line: RETRY?, and only then YES and NO.
    await page.waitForFunction(() => window.hg.state().fRetry === 1, {timeout: 60000});
    await sleep(100);
    const retry = await layoutOf(page);
    assert.deepEqual(retry.controls.filter((c) => c.key === 'Y' || c.key === 'N').length, 2);
    await press(page, o.answer, 100);
    if (o.answer === 'Y') {
      await page.waitForFunction(() => window.hg.state().fRetry === 0, {timeout: 30000});
      assert.equal((await state(page)).mode, MODE_RACE, 'YES races on');
      await press(page, 'Q SPACE', 60);
      await answerQuestion(page, true);
    }
    await page.waitForFunction((title) => window.hg.state().mode === title, {timeout: 30000},
                               MODE_TITLE);

    const frames = keptRace(await storedRace(page)).filter((f) => f.mode === MODE_RACE);
    assert.ok(Math.max(...frames.map((f) => f.s_v)) > 0, 'the craft flew');
    assert.ok(frames.some((f) => f.s_r > 0) && frames.some((f) => f.s_r < 0),
              'the nose went down and up');
    assert.ok(frames.some((f) => f.f_retry === 1), 'RETRY? came up in the race kept');
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
}

test('the page on a touch screen', {concurrency: true}, async (t) => {
  const site = await serveSite();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await site.close();
  });

  // The two orientations race side by side.
  await Promise.all(ORIENTATIONS.map((o) => t.test(
      `${o.name}: tap to start, hold to fly and steer, answer RETRY? by ${o.answer}`,
      {timeout: 120000}, () => raceByTouch(site, o))));

  await t.test('a finger that slides off, a cancelled touch, a hidden page let go',
               {timeout: 60000}, async () => {
    const page = await touchPage(browser, site.url + 'index.html', 844, 390);
    await ready(page);
    await press(page, 'S', 100);
    await page.waitForFunction((race) => window.hg.state().mode === race, {}, MODE_RACE);
    await sleep(200);
    const cases = [
      ['slid off ACCEL', async () => fingerMove(page, 1, {x: 4, y: 4})],
      ['touchcancel', async () => touchCancel(page)],
      ['the page hidden', async () => page.evaluate(() => {
        Object.defineProperty(document, 'hidden', {value: true, configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      })],
      ['the window blurred', async () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')))],
    ];
    for (const [name, lose] of cases) {
      await fingerDown(page, 1, await controlAt(page, 'SPACE'));
      await sleep(150);
      assert.deepEqual(await touchKeys(page), ['SPACE'], `${name}: held`);
      await lose();
      await keysLetGo(page, `${name}: let go`);
      await page.evaluate(() => {
        delete document.hidden;
        document.dispatchEvent(new Event('visibilitychange'));
        window.dispatchEvent(new FocusEvent('focus'));
      });
      for (const id of [...page.fingers.keys()]) {
        await fingerUp(page, id);
      }
    }
    await page.close();
  });

  await t.test('SOUND, ABOUT and FULL do what M, F1 and the full screen do', async () => {
    const page = await touchPage(browser, site.url + 'index.html', 844, 390);
    await ready(page);
    const sound = (await state(page)).fSnd;
    await press(page, 'M', 60);
    await page.waitForFunction((s) => window.hg.state().fSnd !== s, {timeout: 30000}, sound);
    await press(page, 'F1', 60);
    await page.waitForFunction(() => document.getElementById('about').open, {timeout: 30000});
    const ok = await page.evaluate(() => {
      const r = document.getElementById('about-ok').getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    });
    await fingerDown(page, 9, ok);
    await fingerUp(page, 9);
    await page.waitForFunction(() => !document.getElementById('about').open, {timeout: 30000});
    const full = await page.evaluate(() => {
      const r = document.querySelector('.ctl[data-action="fullscreen"]').getBoundingClientRect();
      return {x: r.x + r.width / 2, y: r.y + r.height / 2};
    });
    await fingerDown(page, 9, full);
    await fingerUp(page, 9);
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage',
                               {timeout: 30000});
    const layout = await layoutOf(page);
    for (const c of layout.controls) {
      assert.ok(!overlaps(c, layout.picture), `full screen: ${c.text} beside the picture`);
    }
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 30000});
    await keysLetGo(page, 'no key stays held');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  await t.test('LEAVE and FORGET BEST ask first; No leaves all as it was', async () => {
    const best = Buffer.alloc(12);
    best.writeInt16LE(1, 0);
    best.writeInt32LE(123456, 8);
    const seed = await openPage(browser, site.url + 'index.html?lockstep');
    await seed.evaluate((k, v) => window.localStorage.setItem(k, v), SETTINGS_KEY,
                        best.toString('base64'));
    await seed.close();
    const page = await touchPage(browser, site.url + 'index.html', 390, 844);
    await ready(page);
    await press(page, 'E SPACE', 60);
    await answerQuestion(page, false);
    await sleep(300);
    assert.equal((await state(page)).lapBest, 123456, 'No keeps the best lap');
    await press(page, 'S', 100);
    await page.waitForFunction((race) => window.hg.state().mode === race, {}, MODE_RACE);
    await press(page, 'Q SPACE', 60);
    await answerQuestion(page, false);
    await sleep(300);
    assert.equal((await state(page)).mode, MODE_RACE, 'No stays in the race');
    await press(page, 'Q SPACE', 60);
    await answerQuestion(page, true);
    await page.waitForFunction((title) => window.hg.state().mode === title, {}, MODE_TITLE);
    await press(page, 'E SPACE', 60);
    await answerQuestion(page, true);
    await page.waitForFunction(() => window.hg.state().lapBest === 5940000, {timeout: 30000});
    await keysLetGo(page, 'the question let its keys go');
    await page.close();
  });

  await t.test('the picture takes the largest whole factor that fits', async () => {
    const sizes = [
      // touch, page size, the picture's size
      [true, 390, 844, 320],
      [true, 844, 390, 320],
      [true, 820, 1180, 640],
      [true, 1180, 820, 640],
      [false, 1280, 800, 640],
      [false, 1920, 1080, 1280],
      [false, 700, 500, 320],
    ];
    for (const [touch, w, h, want] of sizes) {
      const page = touch ? await touchPage(browser, site.url + 'index.html', w, h)
                         : await browser.newPage();
      if (!touch) {
        await page.setViewport({width: w, height: h});
        await page.goto(site.url + 'index.html');
      }
      await ready(page);
      const {picture, scrolls} = await layoutOf(page);
      const name = `${touch ? 'touch' : 'desktop'} ${w} x ${h}`;
      assert.deepEqual([picture.w, picture.h], [want, want * 3 / 4], name);
      assert.ok(Math.abs(picture.x + picture.w / 2 - w / 2) <= 1, `${name}: centred`);
      if (touch) {
        assert.equal(scrolls, false, `${name}: no scrolling`);
      }
      const rendering = await page.evaluate(
          () => getComputedStyle(document.getElementById('picture')).imageRendering);
      assert.equal(rendering, 'pixelated', `${name}: crisp`);
      await page.close();
    }
  });

  await t.test('no touch controls without touch, until the first touch', async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 800});
    await page.goto(site.url + 'index.html');
    await ready(page);
    assert.deepEqual((await layoutOf(page)).controls, []);
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchStart', touchPoints: [{x: 5, y: 5, id: 1}]});
    await cdp.send('Input.dispatchTouchEvent',
                   {type: 'touchEnd', touchPoints: [{x: 5, y: 5, id: 1}]});
    await page.waitForFunction(() => document.body.classList.contains('touch'));
    assert.ok((await layoutOf(page)).controls.length >= 5, 'shown at the first touch');
    const keys = await page.evaluate(() => [...document.querySelectorAll('.ctl')].map(
        (el) => el.dataset.key || el.dataset.action));
    assert.deepEqual(keys.sort(), ['DOWN', 'E SPACE', 'F1', 'M', 'N', 'Q SPACE', 'S', 'SPACE',
                                   'UP', 'Y', 'fullscreen'].sort());
    await page.close();
  });

  await t.test('a gamepad: Start starts, A accelerates, the stick steers, Back with A leaves',
               async () => {
    const page = await browser.newPage();
    // A pad of the standard mapping whose buttons and stick the test sets.
    await page.evaluateOnNewDocument(() => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
      window.testPad = {id: 'test pad', index: 0, connected: true, mapping: 'standard',
                        buttons, axes: [0, 0, 0, 0], timestamp: 0};
      window.padPlugged = false;
      navigator.getGamepads = () => [window.padPlugged ? window.testPad : null, null, null, null];
      window.setPad = (button, pressed) => {
        window.testPad.buttons[button] = {pressed, value: pressed ? 1 : 0};
      };
    });
    await page.goto(site.url + 'index.html');
    await ready(page);
    await page.evaluate(() => {
      window.padPlugged = true;
    });
    // The page reads the pad at its ticks: a button is held until the game has ticked with it.
    const hold = async (button, ms) => {
      await page.evaluate((b) => window.setPad(b, true), button);
      await ticksPass(page, 2, ms);
      await page.evaluate((b) => window.setPad(b, false), button);
    };
    await hold(9, 150);  // Start
    await page.waitForFunction((race) => window.hg.state().mode === race, {timeout: 30000},
                               MODE_RACE);
    await page.evaluate(() => window.setPad(0, true));  // A
    await ticksPass(page, 10, 1000);
    await page.evaluate(() => {
      window.testPad.axes[1] = -0.6;  // the stick up, past a quarter
    });
    await ticksPass(page, 5, 400);
    await page.evaluate(() => {
      window.testPad.axes[1] = 0.2;  // back within the quarter
    });
    await sleep(300);
    await page.evaluate(() => {
      window.padPlugged = false;  // unplugged while A is held: A goes up
    });
    await sleep(300);
    assert.equal((await state(page)).mode, MODE_RACE);
    await page.evaluate(() => {
      window.setPad(0, false);
      window.padPlugged = true;
    });
    await hold(8, 100);  // Back alone does nothing
    await sleep(200);
    assert.equal((await state(page)).mode, MODE_RACE, 'Back alone does not leave');
    await page.evaluate(() => window.setPad(0, true));
    await hold(8, 150);  // Back with A leaves
    await page.evaluate(() => window.setPad(0, false));
    await page.waitForFunction((title) => window.hg.state().mode === title, {timeout: 30000},
                               MODE_TITLE);
    const frames = keptRace(await storedRace(page)).filter((f) => f.mode === MODE_RACE);
    assert.ok(Math.max(...frames.map((f) => f.s_v)) > 0, 'A accelerated');
    assert.ok(frames.some((f) => f.s_r !== 0), 'the stick steered');
    await page.close();
  });
});
