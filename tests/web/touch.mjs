// Touch in Chromium through the DevTools protocol: a page of a phone's or a tablet's size
// with touch emulated, and fingers put down, moved and lifted on its controls.
import {openPage, watchedPage} from './browser.mjs';

// A page of w x h CSS pixels with touch emulated, as a phone's browser shows it.
export async function touchPage(browser, url, w, h) {
  const page = await watchedPage(browser);
  await page.setViewport({width: w, height: h, isMobile: true, hasTouch: true});
  page.cdp = await page.createCDPSession();
  await page.cdp.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  page.fingers = new Map();
  await page.goto(url);
  return page;
}

export {openPage};

// The centre of the control that holds keys (its data-key), in page coordinates.
export async function controlAt(page, key) {
  const box = await page.evaluate((key) => {
    const el = document.querySelector(`.ctl[data-key="${key}"]`);
    const r = el.getBoundingClientRect();
    return {x: r.x + r.width / 2, y: r.y + r.height / 2, shown: r.width > 0 &&
            getComputedStyle(el).visibility === 'visible'};
  }, key);
  if (!box.shown) {
    throw new Error(`the control ${key} is not shown`);
  }
  return box;
}

// Sends the fingers as they are now: touchStart when one is new, touchMove otherwise, and
// touchEnd when the last has gone.
async function sendFingers(page, type) {
  const touchPoints = [...page.fingers].map(([id, p]) => ({x: p.x, y: p.y, id}));
  await page.cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
}

export async function fingerDown(page, id, at) {
  page.fingers.set(id, {x: at.x, y: at.y});
  await sendFingers(page, 'touchStart');
}

export async function fingerMove(page, id, at) {
  page.fingers.set(id, {x: at.x, y: at.y});
  await sendFingers(page, 'touchMove');
}

// A touchEnd names the finger lifted.
export async function fingerUp(page, id) {
  const p = page.fingers.get(id);
  page.fingers.delete(id);
  await page.cdp.send('Input.dispatchTouchEvent',
                      {type: 'touchEnd', touchPoints: [{x: p.x, y: p.y, id}]});
}

export async function touchCancel(page) {
  page.fingers.clear();
  await page.cdp.send('Input.dispatchTouchEvent', {type: 'touchCancel', touchPoints: []});
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A finger on the control for ms milliseconds; with 0, lifted as soon as it is put down
// (both events sent at once, so that the browser has them within a millisecond or so).
export async function press(page, key, ms = 150, id = 1) {
  const at = await controlAt(page, key);
  if (ms === 0) {
    const point = [{x: at.x, y: at.y, id}];
    await Promise.all([
      page.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point}),
      page.cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: point}),
    ]);
    return;
  }
  await fingerDown(page, id, at);
  await sleep(ms);
  await fingerUp(page, id);
}
