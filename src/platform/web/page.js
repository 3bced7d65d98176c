// The page around the game: it fetches the data files, shows the game's window, its
// boxes and its end, plays its wave blocks, keeps its settings in the browser's storage,
// and offers window.hg to tests. The game's WebAssembly (hoxen-glimp.js) reaches all of
// this through Module.hgPage (web_library.js).
//
//   index.html            the game
//   index.html?lockstep   the lock-step test mode: window.hg.tick(keys) runs one tick on
//                         hg-run's virtual clock and gives back its trace lines
//   index.html?measure    the game, keeping the time of every tick for window.hg.ticks()
//   index.html?replay=URL plays the recording at URL, an address of this site; a recording
//                         dropped on the page or opened with its button is played the same
//                         way (?replay-dropped)
//
// On a touch screen the page shows buttons that hold the game's keys (data-key names them)
// as the keyboard does; the browser's gamepads are read by the game once a tick
// (padInputs). A service worker (sw.js) keeps the site's files for playing offline; every
// file the page loads names its build (?v=), so that the worker never hands a page the
// files of two builds.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const lockstep = params.has('lockstep');
  const measure = params.has('measure');

  const DATA_DIR = 'data/';
  const DATA_FILES = ['bgm.drm', 'ql8_snd.dat', 'ql8_wav.dat', 'quorl008.wri'];
  const STORAGE_PREFIX = 'hoxen-glimp/';

  const byId = (id) => document.getElementById(id);
  // The build this page belongs to, written into index.html when the site is built.
  const versionMeta = document.querySelector('meta[name="hg-version"]');
  const VERSION = versionMeta && /^[0-9a-f]+$/.test(versionMeta.content) ? versionMeta.content : '';
  const versioned = (url) => (VERSION ? `${url}?v=${VERSION}` : url);
  const stageEl = byId('stage');
  const screenEl = byId('screen');
  const logicalEl = byId('logical');
  const pictureEl = byId('picture');
  const textEl = byId('text');
  const statusEl = byId('status');

  function setStatus(text) {
    statusEl.textContent = text;
  }

  // Whether the page is used by touch: a coarse pointer, or a first touch.
  const coarse = window.matchMedia('(pointer: coarse)');
  let touchScreen = coarse.matches;

  // The status line's hint before a key or a tap has started the sound, and once it plays,
  // for a keyboard and for a touch screen.
  const HINTS = {
    game: [['Press a key to start the sound; F1 tells about the game.', 'F1 tells about the game.'],
           ['Tap to start the sound; ABOUT tells about the game.', 'ABOUT tells about the game.']],
    replay: [['Playing a recording (press a key for its sound); Esc ends it.',
              'Playing a recording; Esc ends it.'],
             ['Playing a recording (tap for its sound).', 'Playing a recording.']],
  };
  let hintKind = null;  // the kind of hint the status line shows, or null for a message

  // The hint for the page's kind: the second once the sound plays (a key pressed while the
  // game was still loading has started it already).
  function showHint(kind) {
    hintKind = kind;
    setStatus(HINTS[kind][touchScreen ? 1 : 0][audio.running() ? 1 : 0]);
  }

  // A message of the game or the page: it takes the place of the hint.
  function showMessage(text) {
    hintKind = null;
    setStatus(text);
  }

  function soundStarted() {
    if (hintKind !== null) {
      showHint(hintKind);
    }
  }

  // ---------------------------------------------------------------- data files

  // Each file as {name, bytes} once read; bytes is null and missing true when the server
  // has no such file, and bytes null alone when it could not be read.
  const dataFiles = [];

  async function fetchDataFile(name) {
    try {
      const response = await fetch(versioned(DATA_DIR + name), {cache: 'no-cache'});
      if (response.status === 410 && staleBuild()) {
        return {name, bytes: null, missing: false};
      }
      if (response.status === 404 || response.status === 410) {
        return {name, bytes: null, missing: true};
      }
      if (!response.ok) {
        return {name, bytes: null, missing: false};
      }
      return {name, bytes: new Uint8Array(await response.arrayBuffer()), missing: false};
    } catch (error) {
      return {name, bytes: null, missing: false};
    }
  }

  const dataReady = Promise.all(DATA_FILES.map(fetchDataFile)).then((files) => {
    dataFiles.push(...files);
  });

  // The service worker answers 410 for a file of a build it no longer keeps: this page is
  // of an older build than the site's, and loads itself again, once, rather than mix
  // files of two builds. Gives whether it does.
  function staleBuild() {
    const RELOADED = STORAGE_PREFIX + 'reloaded-for-build';
    try {
      if (window.sessionStorage.getItem(RELOADED) === VERSION) {
        return false;
      }
      window.sessionStorage.setItem(RELOADED, VERSION);
    } catch (error) {
      return false;
    }
    window.location.reload();
    return true;
  }
  window.hgScriptFailed = () => {
    if (!staleBuild()) {
      showMessage('The game could not be loaded.');
    }
  };

  // ---------------------------------------------------------------- the window

  // The client area of a window row; the logical screen of a full-screen row, or null;
  // where the picture and the text line lie in either.
  let client = {w: 320, h: 240};
  let full = null;
  let fullscreenPending = false;  // to be asked for at the next key press
  let picture = {x: 0, y: 0, w: 320, h: 240, k: 1};
  let text = null;
  let pictureContext = null;
  let textContext = null;
  let firstPicture = null;

  function inFullscreen() {
    return document.fullscreenElement === screenEl;
  }

  function place(el, x, y, w, h) {
    el.style.left = x + 'px';
    el.style.top = y + 'px';
    el.style.width = w + 'px';
    el.style.height = h + 'px';
  }

  // Whether the page itself (the picture with its controls) is full screen.
  function stageFullscreen() {
    return document.fullscreenElement === stageEl;
  }

  function landscape() {
    return window.innerWidth > window.innerHeight;
  }

  const outerHeight = (el) => {
    const style = getComputedStyle(el);
    return el.getBoundingClientRect().height + parseFloat(style.marginTop) +
           parseFloat(style.marginBottom);
  };

  // The room the picture has in the page: the window less the page's margins, the lines
  // above and below the picture, and the touch controls beside it (landscape) or under it.
  function pictureRoom() {
    const stage = getComputedStyle(stageEl);
    const gap = parseFloat(stage.columnGap) || 0;
    let w = window.innerWidth;
    let h = window.innerHeight;
    if (!stageFullscreen()) {
      const main = getComputedStyle(stageEl.parentElement);
      w -= parseFloat(main.paddingLeft) + parseFloat(main.paddingRight);
      h -= stageEl.getBoundingClientRect().top + window.scrollY + parseFloat(main.paddingBottom);
      h -= outerHeight(statusEl);
    }
    if (touchScreen) {
      const left = byId('pad-left').getBoundingClientRect();
      const right = byId('pad-right').getBoundingClientRect();
      const bar = Math.max(byId('bar-left').getBoundingClientRect().height,
                           byId('bar-right').getBoundingClientRect().height);
      if (landscape()) {
        w -= left.width + right.width + 2 * gap;
      } else {
        h -= bar + Math.max(left.height, right.height) + 2 * gap;
      }
    }
    return {w: Math.max(w, 0), h: Math.max(h, 0)};
  }

  // The largest whole factor of the 320 x 240 picture that fits the room, at least 1.
  function pictureFactor(room) {
    return Math.max(1, Math.floor(Math.min(room.w / 320, room.h / 240)));
  }

  // The window rows show the picture as large as a whole factor of 320 x 240 lets it in the
  // page's room (so row 1 has at least its 640 x 480 wherever that fits), the client area
  // scaled with it. In full screen the row's logical screen is scaled by the largest whole
  // factor that fits and centred; a full-screen row that the browser is not showing full
  // screen is shown the same way in the page's room.
  function layout() {
    const area = full || client;
    let s = 1;
    if (inFullscreen()) {
      s = Math.max(1, Math.floor(Math.min(window.innerWidth / area.w,
                                          window.innerHeight / area.h)));
      screenEl.style.width = '';
      screenEl.style.height = '';
      place(logicalEl, Math.floor((window.innerWidth - s * area.w) / 2),
            Math.floor((window.innerHeight - s * area.h) / 2), s * area.w, s * area.h);
    } else {
      const room = pictureRoom();
      if (full) {
        s = Math.max(1, Math.floor(Math.min(room.w / area.w, room.h / area.h)));
      } else {
        // The client area is 320 x 240 in row 0 and 640 x 480 in row 1, whose picture has
        // its pixels doubled.
        s = pictureFactor(room) * 320 / area.w;
      }
      screenEl.style.width = s * area.w + 'px';
      screenEl.style.height = s * area.h + 'px';
      place(logicalEl, 0, 0, s * area.w, s * area.h);
    }
    place(pictureEl, s * picture.x, s * picture.y, s * picture.k * picture.w,
          s * picture.k * picture.h);
    if (text) {
      place(textEl, s * text.x, s * text.y, s * text.w, s * text.h);
    }
  }

  // The picture the game presented last, put on the canvas when the game next waits: a tick
  // presents two frames in one task of the browser, which shows only the second, so the
  // first need not be drawn. The pixels are a view of the game's memory, which the game
  // leaves as they are until it presents again.
  let pendingPicture = null;

  function showPicture(rgba, w, h, x, y, k) {
    pendingPicture = {rgba, w, h};
    if (picture.x !== x || picture.y !== y || picture.w !== w || picture.h !== h ||
        picture.k !== k) {
      picture = {x, y, w, h, k};
      layout();
    }
    if (text) {
      text = null;
      textEl.hidden = true;
    }
  }

  function flushPicture() {
    if (pendingPicture === null) {
      return;
    }
    const start = performance.now();
    const {rgba, w, h} = pendingPicture;
    pendingPicture = null;
    if (rgba.length !== w * h * 4) {
      return;  // the game's memory has grown meanwhile: the next picture comes soon
    }
    if (pictureEl.width !== w || pictureEl.height !== h) {
      pictureEl.width = w;
      pictureEl.height = h;
      pictureContext = null;
    }
    pictureContext = pictureContext || pictureEl.getContext('2d');
    pictureContext.putImageData(
        new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), w, h),
        0, 0);
    if (firstPicture === null) {
      firstPicture = performance.now();
    }
    busy.picture += performance.now() - start;
  }

  function showText(rgba, w, h, x, y) {
    if (textEl.width !== w || textEl.height !== h) {
      textEl.width = w;
      textEl.height = h;
      textContext = null;
    }
    textContext = textContext || textEl.getContext('2d');
    textContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    text = {x, y, w, h};
    textEl.hidden = false;
    layout();
  }

  function showIcon(rgba, w, h) {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    document.querySelector('link[rel="icon"]').href = canvas.toDataURL('image/png');
  }

  function requestFullscreen() {
    fullscreenPending = false;
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      fullscreenPending = true;
      return;
    }
    screenEl.requestFullscreen().catch(() => {
      fullscreenPending = full !== null && !inFullscreen();
    });
  }

  function enterFullscreen(w, h) {
    if (window.screen.width < w || window.screen.height < h) {
      return false;  // the screen is smaller than the row's
    }
    full = {w, h};
    if (!lockstep) {
      requestFullscreen();
    }
    layout();
    return true;
  }

  function leaveFullscreen() {
    full = null;
    fullscreenPending = false;
    if (inFullscreen()) {
      document.exitFullscreen().catch(() => {});
    }
    layout();
  }

  document.addEventListener('fullscreenchange', layout);
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);

  // ---------------------------------------------------------------- waiting

  let wakeSleeper = null;  // wakes the game's sleep between ticks early

  // How late the browser ran the page's timers, the wake-ups of the last few seconds: a page
  // whose timer fires long after it was due was starved by the browser or the machine, not
  // held up by the game.
  const WAKES_KEPT_MS = 3000;
  const wakes = [];  // {at, late} in page milliseconds
  let worstLateness = 0;

  function noteWake(planned) {
    const at = performance.now();
    const late = Math.max(0, at - planned);
    worstLateness = Math.max(worstLateness, late);
    wakes.push({at, late});
    while (wakes.length > 0 && wakes[0].at < at - WAKES_KEPT_MS) {
      wakes.shift();
    }
  }

  // The most the page's timers were late within the last ms milliseconds, counting the
  // wait of one not yet run.
  function latenessWithin(ms) {
    return lateness(ms).worst;
  }

  // The worst and the total lateness of the page's timers within the last ms milliseconds.
  function lateness(ms) {
    const now = performance.now();
    const pending = sleepingUntil !== null ? Math.max(0, now - sleepingUntil) : 0;
    let worst = pending;
    let total = pending;
    for (let i = wakes.length - 1; i >= 0 && wakes[i].at >= now - ms; --i) {
      worst = Math.max(worst, wakes[i].late);
      total += wakes[i].late;
    }
    return {worst, total};
  }

  let sleepingUntil = null;

  function sleep(ms, wakeUp) {
    flushPicture();
    tickDone();
    const delay = Math.max(0, Math.ceil(ms));
    const planned = performance.now() + delay;
    sleepingUntil = planned;
    const timer = setTimeout(() => {
      noteWake(planned);
      wake();
    }, delay);
    function wake() {
      clearTimeout(timer);
      sleepingUntil = null;
      wakeSleeper = null;
      wakeUp(0);
    }
    wakeSleeper = wake;
  }

  // ---------------------------------------------------------------- boxes

  const IDOK = 1, IDCANCEL = 2, IDRETRY = 4;
  const boxEl = byId('box');
  const aboutEl = byId('about');
  let boxAnswer = null;  // what Escape or a forced close answers in the open message box
  let closeOpenBox = null;  // closes the open box as its usual answer and wakes the game

  let hintUnderBox = null;  // the hint the status line showed before the open box

  function closeBox(answer, wakeUp) {
    if (hintUnderBox !== null && running) {
      showHint(hintUnderBox);
    }
    hintUnderBox = null;
    boxAnswer = null;
    closeOpenBox = null;
    boxEl.onclose = null;
    boxEl.oncancel = null;
    boxEl.close();
    wakeUp(answer);
  }

  // A box's lines as one: a line that ends mid-sentence runs on into the next.
  function oneLine(text) {
    return text.split('\n').filter((l) => l !== '').reduce(
        (all, line) => (all === '' ? line : /(,|\bso)$/.test(all) ? `${all} ${line}`
                                                                      : `${all}; ${line}`), '');
  }

  function messageBox(textUtf8, english, caption, icon, buttons, wakeUp) {
    flushPicture();
    byId('box-caption').textContent = caption;
    byId('box-text').textContent = textUtf8;
    byId('box-english').textContent = english;
    byId('box-icon').className = 'icon ' + (icon === 0 ? 'stop' : 'exclamation');
    const row = byId('box-buttons');
    row.replaceChildren();
    const choices = buttons === 0 ? [['OK', IDOK]] : [['Retry', IDRETRY], ['Cancel', IDCANCEL]];
    for (const [label, answer] of choices) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.answer = String(answer);
      button.addEventListener('click', () => closeBox(answer, wakeUp));
      row.append(button);
    }
    // Escape answers OK in an OK box and Cancel in the other.
    boxAnswer = buttons === 0 ? IDOK : IDCANCEL;
    boxEl.oncancel = (event) => {
      event.preventDefault();
      closeBox(boxAnswer, wakeUp);
    };
    boxEl.onclose = () => closeBox(boxAnswer, wakeUp);
    closeOpenBox = () => closeBox(boxAnswer, wakeUp);
    // The page's line says what the box says, not a hint that is no longer true.
    hintUnderBox = hintKind;
    showMessage(oneLine(english));
    boxEl.showModal();
    row.firstChild.focus();
  }

  // The about box closes through its "OK!" button only: Escape does nothing, and a close
  // the browser forces opens it again.
  function aboutBox(caption, english, rgba, w, h, closed) {
    flushPicture();
    byId('about-caption').textContent = caption;
    byId('about-english').textContent = english;
    const canvas = byId('about-picture');
    const context = canvas.getContext('2d');
    if (w > 0 && h > 0) {
      canvas.width = w;
      canvas.height = h;
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    } else {
      context.fillStyle = '#c0c0c0';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    const ok = byId('about-ok');
    aboutEl.oncancel = (event) => event.preventDefault();
    aboutEl.onclose = () => aboutEl.showModal();
    ok.onclick = () => {
      ok.onclick = null;
      closeOpenBox = null;
      aboutEl.onclose = null;
      aboutEl.oncancel = null;
      aboutEl.close();
      closed();
    };
    closeOpenBox = ok.onclick;
    aboutEl.showModal();
    ok.focus();
  }

  // ---------------------------------------------------------------- wave output

  // Plays the game's blocks, 2,048 unsigned 8-bit samples at 11,025 Hz, one right after
  // the other on an audio context of that rate, so that each sample lands on a sample of
  // the output and the blocks join without a gap. Until the context runs (from the first
  // key press on) blocks pass in silence on the page's clock, so that the game's music
  // keeps time.
  const RATE = 11025;
  const BLOCK = 2048;
  const TICK_MS = 24;
  const LEAD_SECONDS = 0.05;  // how far ahead a block is started on an idle context

  // Starts a block at sample at (counted at 11,025 Hz) of the context; gives its source.
  function scheduleBlock(context, bytes, at) {
    const buffer = context.createBuffer(1, BLOCK, RATE);
    const samples = buffer.getChannelData(0);
    for (let i = 0; i < BLOCK; ++i) {
      samples[i] = (bytes[i] - 128) / 128;
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.start(at / RATE);
    return source;
  }

  class BlockPlayer {
    constructor() {
      this.context = null;
      this.opened = false;
      this.slots = [null, null];  // per slot: {silent, end, source}
      this.queueEnd = 0;          // context samples: where the next block goes
      this.silentEnd = 0;         // page milliseconds: the same before the context runs
      this.blocks = 0;
      // A block is due when the slot it goes into has played; the game writes it at its next
      // tick. One written late by more than the page's timers were late was held up by the
      // game: it counts in underruns (the output had run dry) or leastLead (the least sound
      // queued ahead of it, in samples). One the page's lateness explains counts in starved.
      this.underruns = 0;
      this.leastLead = null;
      this.starved = 0;           // late blocks that the browser's scheduler explains
      this.starvedUnderruns = 0;  // of them, those that found the output dry
    }

    // Whether the page's own lateness explains a block written delay samples after it was
    // due: its timers were late by all but the two ticks the game may take to notice.
    explained(delay) {
      const delayMs = delay * 1000 / RATE;
      return latenessWithin(delayMs + 2 * TICK_MS) >= delayMs - 2 * TICK_MS;
    }

    open() {
      this.opened = typeof AudioContext === 'function';
      return this.opened;
    }

    // At a key press: browsers start an audio context only during one, and resume one the
    // same way that they suspended or interrupted meanwhile (a tab switch, another program
    // taking the sound); until then its clock stands and no block counts as played.
    start() {
      if (!this.opened) {
        return;
      }
      if (this.context) {
        if (this.context.state !== 'running' && this.context.state !== 'closed') {
          this.context.resume().catch(() => {});
        }
        return;
      }
      try {
        this.context = new AudioContext({sampleRate: RATE});
      } catch (error) {
        this.context = new AudioContext();
      }
      this.context.resume().then(soundStarted, () => {});
    }

    running() {
      return this.context !== null && this.context.state === 'running';
    }

    write(slot, bytes) {
      const start = performance.now();
      this.queue(slot, bytes);
      busy.sound += performance.now() - start;
    }

    queue(slot, bytes) {
      this.blocks += 1;
      if (!this.running()) {
        this.silentEnd = Math.max(this.silentEnd, performance.now()) + BLOCK * 1000 / RATE;
        this.slots[slot] = {silent: true, end: this.silentEnd, source: null};
        return;
      }
      const context = this.context;
      const now = context.currentTime * RATE;
      const before = this.slots[slot];
      const late = before && !before.silent && before.end > 0 && now - before.end > BLOCK / 4 &&
                   this.explained(now - before.end);
      if (late) {
        this.starved += 1;
      }
      let at = this.queueEnd;
      if (at < now) {
        if (at > 0) {
          if (late) {
            this.starvedUnderruns += 1;
          } else {
            this.underruns += 1;
          }
        }
        at = Math.ceil((context.currentTime + LEAD_SECONDS) * RATE);
        this.endSilence();
      } else if (!late) {
        this.leastLead = Math.min(this.leastLead ?? Infinity, at - now);
      }
      const source = scheduleBlock(context, bytes, at);
      this.queueEnd = at + BLOCK;
      this.slots[slot] = {silent: false, end: this.queueEnd, source};
    }

    // When the sound starts, a slot still passing in silence would be written again only
    // once its time on the page's clock is up, with no more than the lead of the block
    // just started queued ahead of it. It counts as played at once instead, so that the
    // next block follows this one a whole block ahead of the output.
    endSilence() {
      for (const s of this.slots) {
        if (s && s.silent) {
          s.end = 0;
        }
      }
    }

    done(slot) {
      const s = this.slots[slot];
      if (s === null) {
        return true;
      }
      if (s.silent) {
        return performance.now() >= s.end;
      }
      return this.context === null || this.context.currentTime * RATE >= s.end;
    }

    reset() {
      for (const s of this.slots) {
        if (s && s.source) {
          s.source.stop();
        }
      }
      this.slots = [null, null];
      this.queueEnd = 0;
      this.silentEnd = 0;
    }

    close() {
      this.reset();
      if (this.context) {
        this.context.close().catch(() => {});
      }
      this.context = null;
      this.opened = false;
    }

    state() {
      return this.context ? this.context.state : 'none';
    }
  }

  const audio = new BlockPlayer();

  // The first key press or tap starts the sound (and any later one resumes it, stopped by
  // the browser), and a full screen the game asked for before it. A touch lets the page
  // start sound only as the finger is lifted.
  function userActed() {
    if (lockstep) {
      return;
    }
    audio.start();
    if (fullscreenPending && full !== null) {
      requestFullscreen();
    }
  }
  window.addEventListener('keydown', userActed, {capture: true});
  window.addEventListener('pointerup', userActed, {capture: true});
  window.addEventListener('touchend', userActed, {capture: true});

  // ---------------------------------------------------------------- touch controls

  // The game's virtual-key codes of the names the controls' data-key gives.
  const KEY_CODES = {
    S: 0x53, SPACE: 0x20, UP: 0x26, DOWN: 0x28, Y: 0x59, N: 0x4e, M: 0x4d, Q: 0x51, E: 0x45,
    F1: 0x70,
  };
  // A tap shorter than this still holds its keys this long, and until the game has ticked
  // with them, so that its tick (every 24 ms, later on a busy machine) sees them.
  const LEAST_HOLD_MS = 80;
  // How long a confirmed LEAVE or FORGET BEST holds its keys, at the least.
  const PULSE_MS = 120;

  // Who holds each key (a finger on a control, a confirmed question): the game is told a key
  // goes down when its first holder takes it and up when the last lets go.
  const holders = new Map();
  // The fingers on the controls: pointer id -> {control, keys, holder, since, tick}.
  const fingers = new Map();
  let presses = 0;

  // Runs fn once the game has run its tick number tick, or at once when the game does not
  // run. The game polls its keys in each tick it runs: a key held from before tick t until
  // after it has run t + 1 was seen held.
  const tickWaiters = [];
  function whenTicked(tick, fn) {
    if (!running || ticks > tick) {
      fn();
    } else {
      tickWaiters.push({tick, fn});
    }
  }

  // Called as a tick begins: the waiters whose tick has run go once the game waits again.
  function wakeTickWaiters() {
    if (tickWaiters.some((w) => !running || ticks > w.tick)) {
      setTimeout(() => {
        for (let i = tickWaiters.length - 1; i >= 0; --i) {
          const w = tickWaiters[i];
          if (!running || ticks > w.tick) {
            tickWaiters.splice(i, 1);
            w.fn();
          }
        }
      }, 0);
    }
  }

  function sendKey(code, down) {
    if (running && typeof Module._hg_web_touch_key === 'function') {
      Module._hg_web_touch_key(code, down ? 1 : 0);
    }
  }

  function take(holder, keys) {
    for (const key of keys) {
      const code = KEY_CODES[key];
      const set = holders.get(code) || new Set();
      if (set.size === 0) {
        sendKey(code, true);
      }
      set.add(holder);
      holders.set(code, set);
    }
  }

  function letGo(holder, keys) {
    for (const key of keys) {
      const code = KEY_CODES[key];
      const set = holders.get(code);
      if (set && set.delete(holder) && set.size === 0) {
        sendKey(code, false);
      }
    }
  }

  // Every key the controls hold goes up at once: a cancelled touch, a hidden page, a lost
  // focus. A key left held could, with Space, forget the best lap or leave the race.
  function letGoAll() {
    for (const [code, set] of holders) {
      if (set.size > 0) {
        set.clear();
        sendKey(code, false);
      }
    }
    fingers.clear();
    for (const el of document.querySelectorAll('.ctl.held')) {
      el.classList.remove('held');
    }
  }

  const keysOf = (control) => control.dataset.key.split(' ');

  function fingerDown(control, id) {
    fingerUp(id, true);
    const keys = keysOf(control);
    const holder = 'press' + ++presses;
    fingers.set(id, {control, keys, holder, since: performance.now(), tick: ticks});
    control.classList.add('held');
    take(holder, keys);
  }

  // Lets go of keys taken at tick since a time, once they have been held least ms and the
  // game has seen them.
  function letGoLater(holder, keys, since, tick, least) {
    const left = least - (performance.now() - since);
    const release = () => whenTicked(tick + 1, () => letGo(holder, keys));
    if (left > 0) {
      setTimeout(release, left);
    } else {
      release();
    }
  }

  // The finger's keys go up: now, or once the game has seen them.
  function fingerUp(id, now) {
    const finger = fingers.get(id);
    if (!finger) {
      return;
    }
    fingers.delete(id);
    if (![...fingers.values()].some((f) => f.control === finger.control)) {
      finger.control.classList.remove('held');
    }
    if (now) {
      letGo(finger.holder, finger.keys);
    } else {
      letGoLater(finger.holder, finger.keys, finger.since, finger.tick, LEAST_HOLD_MS);
    }
  }

  // Holds the keys for a moment, as a confirmed question does.
  function pulse(keys) {
    const holder = 'press' + ++presses;
    take(holder, keys);
    letGoLater(holder, keys, performance.now(), ticks, PULSE_MS);
  }

  const QUESTIONS = {
    leave: 'Leave the race for the title screen?',
    forget: 'Forget the best lap? Its time and its recording are lost.',
  };
  const askEl = byId('ask');
  let askKeys = null;

  function ask(question, keys) {
    byId('ask-text').textContent = QUESTIONS[question];
    askEl.dataset.question = question;
    askKeys = keys;
    askEl.showModal();
    byId('ask-no').focus();
  }

  byId('ask-yes').addEventListener('click', () => {
    const keys = askKeys;
    askKeys = null;
    askEl.close();
    if (keys) {
      pulse(keys);
    }
  });
  byId('ask-no').addEventListener('click', () => {
    askKeys = null;
    askEl.close();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    if (!stageEl.requestFullscreen) {
      showMessage('This browser cannot show the page full screen.');
      return;
    }
    stageEl.requestFullscreen({navigationUI: 'hide'}).then(() => {
      // Where the browser lets a full-screen page turn the screen, it is turned to
      // landscape; elsewhere the player turns it.
      if (window.screen.orientation && window.screen.orientation.lock) {
        window.screen.orientation.lock('landscape').catch(() => {});
      }
    }, () => showMessage('The browser refused to show the page full screen.'));
  }

  for (const control of document.querySelectorAll('.ctl')) {
    if (control.dataset.action === 'fullscreen') {
      control.addEventListener('click', toggleFullscreen);
    } else if (control.dataset.ask) {
      control.addEventListener('click', () => ask(control.dataset.ask, keysOf(control)));
    } else {
      control.addEventListener('pointerdown', (e) => {
        e.preventDefault();
        // A touch is captured by the control it started on; released, the control sees
        // the finger leave it.
        if (control.hasPointerCapture(e.pointerId)) {
          control.releasePointerCapture(e.pointerId);
        }
        fingerDown(control, e.pointerId);
      });
      control.addEventListener('pointerup', (e) => fingerUp(e.pointerId, false));
      control.addEventListener('pointerleave', (e) => fingerUp(e.pointerId, false));
    }
    control.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  window.addEventListener('pointercancel', letGoAll);
  window.addEventListener('touchcancel', letGoAll);
  window.addEventListener('blur', letGoAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      letGoAll();
    }
  });
  // A long press on a control neither selects text nor scrolls the page.
  stageEl.addEventListener('touchstart', (e) => {
    if (e.target.closest('.ctl:not([data-ask]):not([data-action])')) {
      e.preventDefault();
    }
  }, {passive: false});

  function showTouchControls() {
    if (document.body.classList.contains('touch')) {
      return;
    }
    touchScreen = true;
    document.body.classList.add('touch');
    byId('help').open = false;
    if (hintKind !== null) {
      showHint(hintKind);
    }
    layout();
  }
  window.addEventListener('touchstart', showTouchControls, {capture: true, passive: true});
  window.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') {
      showTouchControls();
    }
  }, {capture: true});
  coarse.addEventListener('change', () => coarse.matches && showTouchControls());

  // Shows the controls that make sense in the game's state: START between races, YES and NO
  // while RETRY? is up, the flying controls and LEAVE in a race. A control that goes away
  // lets go of its keys.
  let phase = null;
  function updateControls() {
    const next = state.mode !== MODE_RACE ? 'between' : state.fRetry ? 'retry' : 'race';
    if (next === phase) {
      return;
    }
    phase = next;
    stageEl.dataset.phase = phase;
    for (const el of document.querySelectorAll('.ctl[data-show]')) {
      const shown = el.dataset.show === phase || (el.dataset.show === 'race' && phase === 'retry');
      el.classList.toggle('off', !shown);
      if (!shown) {
        for (const [id, finger] of fingers) {
          if (finger.control === el) {
            fingerUp(id, false);
          }
        }
      }
    }
  }

  // ---------------------------------------------------------------- gamepads

  // The inputs of platform/pad_keys.h's PadInput, as bits: A, B, Y, Start, Back, the pad's up and
  // down, the left stick's up and down past a quarter of its travel.
  const PAD_BUTTONS = [0, 1, 3, 9, 8, 12, 13];  // the standard mapping's button of each
  const STICK_UP = 7, STICK_DOWN = 8;
  const STICK_DEAD_ZONE = 0.25;
  let padsSeen = 0;

  // Read by the game once a tick: every pad with the standard mapping, together.
  function padInputs() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    let bits = 0;
    let seen = 0;
    for (const pad of pads) {
      if (!pad || !pad.connected || pad.mapping !== 'standard') {
        continue;
      }
      seen += 1;
      PAD_BUTTONS.forEach((button, bit) => {
        if (pad.buttons[button] && pad.buttons[button].pressed) {
          bits |= 1 << bit;
        }
      });
      const y = pad.axes.length > 1 ? pad.axes[1] : 0;
      if (y < -STICK_DEAD_ZONE) {
        bits |= 1 << STICK_UP;
      } else if (y > STICK_DEAD_ZONE) {
        bits |= 1 << STICK_DOWN;
      }
    }
    if (seen !== padsSeen) {
      padsSeen = seen;
      showMessage(seen > 0 ? 'A gamepad is connected: A accelerates, Start starts a race.'
                           : 'The gamepad is gone.');
    }
    return bits;
  }

  // ---------------------------------------------------------------- settings

  function readSettings(name) {
    let value = null;
    try {
      value = window.localStorage.getItem(STORAGE_PREFIX + name);
    } catch (error) {
      return null;
    }
    if (value === null) {
      return null;
    }
    try {
      return bytesOf(value);
    } catch (error) {
      return null;  // not base64: as if there were none
    }
  }

  function removeSettings(name) {
    let there = false;
    try {
      const key = STORAGE_PREFIX + name;
      there = window.localStorage.getItem(key) !== null;
      window.localStorage.removeItem(key);
    } catch (error) {
      return false;
    }
    if (name === BEST_LAP) {
      offerBestLap();
    }
    return there;
  }

  // Base64 of any length of bytes, a piece at a time (a call takes only so many arguments).
  function base64Of(bytes) {
    const PIECE = 0x8000;
    let text = '';
    for (let at = 0; at < bytes.length; at += PIECE) {
      text += String.fromCharCode(...bytes.subarray(at, at + PIECE));
    }
    return btoa(text);
  }

  function bytesOf(base64) {
    return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  }

  function writeSettings(name, bytes) {
    try {
      window.localStorage.setItem(STORAGE_PREFIX + name, base64Of(bytes));
    } catch (error) {
      return false;
    }
    if (name === BEST_LAP) {
      offerBestLap();
    }
    return true;
  }

  // ---------------------------------------------------------------- recordings

  // The game keeps the recording of the race in which the best lap was set beside its
  // settings; the page offers it for download.
  const BEST_LAP = 'quorl008-best.hgr';
  const DROPPED = STORAGE_PREFIX + 'dropped-replay';
  let bestLapUrl = null;

  function offerBestLap() {
    const bytes = readSettings(BEST_LAP);
    if (bestLapUrl !== null) {
      URL.revokeObjectURL(bestLapUrl);
      bestLapUrl = null;
    }
    if (bytes !== null) {
      bestLapUrl = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
      byId('best-lap-link').href = bestLapUrl;
    }
    byId('best-lap').hidden = bytes === null || lockstep;
  }

  // The recording to play: fetched from this site, or dropped on the page and kept for this
  // tab. replayError tells why one asked for could not be had.
  let replay = null;
  let replayError = null;

  async function fetchReplay(where) {
    let url = null;
    try {
      url = new URL(where, window.location.href);
    } catch (error) {
      replayError = `${where} is not an address`;
      return;
    }
    if (url.origin !== window.location.origin) {
      replayError = 'a recording is played only from this site';
      return;
    }
    try {
      const response = await fetch(url, {cache: 'no-cache'});
      if (!response.ok) {
        replayError = `${url.pathname} could not be fetched (HTTP ${response.status})`;
        return;
      }
      replay = new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      replayError = `${url.pathname} could not be fetched`;
    }
  }

  function takeDroppedReplay() {
    try {
      const value = window.sessionStorage.getItem(DROPPED);
      replay = value === null ? null : bytesOf(value);
    } catch (error) {
      replay = null;
    }
    if (replay === null) {
      replayError = 'the dropped recording is gone';
    }
  }

  let replayReady = Promise.resolve();
  if (!lockstep && params.has('replay')) {
    replayReady = fetchReplay(params.get('replay'));
  } else if (!lockstep && params.has('replay-dropped')) {
    takeDroppedReplay();
  }
  const replaying = !lockstep && (params.has('replay') || params.has('replay-dropped'));

  // A recording dropped on the page or opened with its button is kept for this tab and
  // played in a page of its own.
  async function playFile(file) {
    if (!file || lockstep) {
      return;
    }
    let bytes = null;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      showMessage(`${file.name} could not be read.`);
      return;
    }
    try {
      window.sessionStorage.setItem(DROPPED, base64Of(bytes));
    } catch (error) {
      showMessage(`${file.name} is too large to be kept for playing.`);
      return;
    }
    window.location.href = window.location.pathname + '?replay-dropped';
  }
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    playFile(e.dataTransfer && e.dataTransfer.files[0]);
  });
  byId('open-recording').addEventListener('change', (e) => playFile(e.target.files[0]));

  let refused = false;
  function replayRefused(why) {
    refused = true;
    showMessage('This recording cannot be played: ' + (replayError || why) + '.');
  }

  // ---------------------------------------------------------------- the run

  const MODE_RACE = 3;
  const state = {mode: 0, sMode: 0, dMode: 0, fSnd: 0, clock: 0, lapBest: 0, fReady: 0,
                 fRetry: 0, frames: 0};
  const tickTimes = [];
  let ticks = 0;
  let running = false;
  let ended = null;
  let lastLog = null;

  function frame(mode, sMode, dMode, fSnd, clock, lapBest, fReady, fRetry) {
    Object.assign(state, {mode, sMode, dMode, fSnd, clock, lapBest, fReady, fRetry});
    state.frames += 1;
    updateControls();
  }

  // The page's own time per tick: from the moment the game is woken for a tick to the
  // moment it waits again, and how late the wake-up came against the tick's deadline.
  // Of it, the time spent putting the picture on the canvas and queuing wave blocks.
  const busy = {ticks: 0, total: 0, longest: 0, picture: 0, sound: 0,
                samples: measure ? [] : null};
  let tickStart = null;

  function tick() {
    ticks += 1;
    wakeTickWaiters();
    tickStart = performance.now();
    if (measure) {
      tickTimes.push(tickStart);
    }
  }

  function tickDone() {
    if (tickStart === null) {
      return;
    }
    const spent = performance.now() - tickStart;
    tickStart = null;
    busy.ticks += 1;
    busy.total += spent;
    busy.longest = Math.max(busy.longest, spent);
    if (busy.samples) {
      busy.samples.push(spent);
    }
  }

  // A line of the game's log: on the console, and on the page.
  function log(line) {
    console.warn(line);
    lastLog = line;
    showMessage(line);
  }

  function endRun(code) {
    flushPicture();
    running = false;
    ended = code;
    letGoAll();
    wakeTickWaiters();
    audio.close();
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
    if (replaying && !refused) {
      // A recording the game left early ends with the reason on the page.
      showMessage(code === 0 ? 'The recording has been played to its end.'
                             : 'The recording stopped: ' + (lastLog || 'the game left it') + '.');
    }
    statusEl.hidden = hintKind !== null;
    byId('ended-text').textContent = replaying ? 'The recording has ended.' : 'The game has ended.';
    byId('again').textContent = replaying ? 'Play the game' : 'Play again';
    byId('ended').hidden = false;
  }

  // After a recording, the game itself; after the game, the game again.
  byId('again').addEventListener('click', () => {
    if (replaying) {
      window.location.href = window.location.pathname;
    } else {
      window.location.reload();
    }
  });

  // Leaving the page (a reload, a closed tab) closes the game as its close command does,
  // so that its settings are saved; the game runs its shut-down at once, woken from its
  // sleep between ticks or from the box it waits in (closed as Escape would close it).
  window.addEventListener('pagehide', () => {
    const wake = wakeSleeper || closeOpenBox;
    if (!lockstep && running && wake) {
      Module._hg_web_close();
      wake();
    }
  });

  // ---------------------------------------------------------------- lock-step

  let lockstepWake = null;
  let lockstepKeyLine = '';
  let lockstepError = null;
  let lockstepText = '';
  let lockstepBlocks = new Uint8Array(0);

  // blocks lies in the game's memory, unchanged until the game runs again.
  function lockstepLines(lines, blocks) {
    lockstepText = lines;
    lockstepBlocks = blocks;
  }

  function lockstepWait(wakeUp) {
    flushPicture();
    lockstepWake = wakeUp;
    if (!window.hg.tick) {
      window.hg.tick = lockstepTick;
      markReady();
    }
  }

  // Runs one tick with the keys held (names as in hg-run's key files) and gives back its
  // trace lines; the canvas then shows the tick's last picture.
  function lockstepTick(keys) {
    if (!Array.isArray(keys)) {
      throw new TypeError('hg.tick takes an array of key names');
    }
    if (lockstepWake === null) {
      throw new Error(ended !== null ? 'the game has ended' : 'the game is not waiting for a tick');
    }
    const wake = lockstepWake;
    lockstepWake = null;
    lockstepKeyLine = keys.join(' ');
    lockstepError = null;
    lockstepText = '';
    wake(0);  // the tick runs now, up to the game's wait for the next one
    if (lockstepError !== null) {
      throw new Error('hg.tick: ' + lockstepError);
    }
    return lockstepText;
  }

  // ---------------------------------------------------------------- what tests see

  let markReady = null;
  window.hg = {
    lockstep,
    // Resolves once the game runs; in lock-step, once hg.tick can be called (it is there
    // only from then on).
    ready: new Promise((resolve) => {
      markReady = resolve;
    }),
    // The state the last frame left: mode, step, display row, sound, the race clock's lap
    // time, the best lap, and the frames and ticks so far.
    state: () => Object.assign({running, ended, ticks}, state),
    // The wave blocks written so far, in lock-step mode.
    blocks: () => lockstepBlocks.slice(),
    // The page time of every tick, with ?measure.
    ticks: () => tickTimes.slice(),
    audio: () => ({
      state: audio.state(),
      blocks: audio.blocks,
      underruns: audio.underruns,
      leastLead: audio.leastLead,
      starved: audio.starved,
      starvedUnderruns: audio.starvedUnderruns,
    }),
    // Page time of the first picture, in milliseconds from the start of the page's load.
    firstPicture: () => firstPicture,
    // The page's busy time per tick (the game's work and the page's drawing and sound), in
    // milliseconds: ticks, total, longest, of the total the picture's and the sound's, and
    // with ?measure every tick's.
    busy: () => ({ticks: busy.ticks, total: busy.total, longest: busy.longest,
                  picture: busy.picture, sound: busy.sound,
                  samples: busy.samples ? busy.samples.slice() : null}),
    // How late the browser ran the page's timers, in milliseconds: the worst since the page
    // was opened, and the worst and the total within the last ms milliseconds.
    lateness: (ms) => ({worst: worstLateness, ...(ms === undefined ? {} : {within: lateness(ms)})}),
    // The keys the touch controls hold now, by name.
    touchKeys: () => Object.keys(KEY_CODES).filter((k) => (holders.get(KEY_CODES[k]) || new Set()).size > 0),
    version: VERSION,
    // How a wave block is played, for a test on an offline audio context.
    scheduleBlock,
  };

  // ---------------------------------------------------------------- the module

  const page = {
    lockstep,
    dataFiles,
    get replay() {
      return replaying ? replay || new Uint8Array(0) : null;
    },
    replayRefused,
    audio,
    caption: (c) => {
      document.title = c;
    },
    icon: showIcon,
    window: (w, h) => {
      client = {w, h};
      layout();
    },
    picture: showPicture,
    text: showText,
    cursor: (shown) => screenEl.classList.toggle('no-cursor', !shown),
    fullscreenAvailable: () => document.fullscreenEnabled === true,
    enterFullscreen,
    leaveFullscreen,
    sleep,
    messageBox,
    aboutBox,
    readSettings,
    writeSettings,
    removeSettings,
    lockstepLines,
    lockstepWait,
    lockstepKeys: () => lockstepKeyLine,
    lockstepRefuse: (message) => {
      lockstepError = message;
    },
    frame,
    tick,
    padInputs,
    log,
    ended: endRun,
  };

  window.Module = {
    hgPage: page,
    preRun: [function () {
      Module.addRunDependency('hg-data');
      Promise.all([dataReady, replayReady]).then(() => Module.removeRunDependency('hg-data'));
    }],
    // Every file of the game names the page's build (?v=).
    locateFile: (path) => versioned(path),
    onRuntimeInitialized: () => {
      running = true;
      if (!lockstep) {
        markReady();
      }
      if (lockstep) {
        showMessage('Lock-step test mode: window.hg.tick(keys) runs a tick.');
      } else {
        showHint(replaying ? 'replay' : 'game');
      }
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    onAbort: () => showMessage('The game stopped with an error.'),
  };

  // The site's files, kept for playing offline (not for the tests' lock-step pages, which
  // must load what the test built).
  if ('serviceWorker' in navigator && !lockstep && VERSION && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(
        (error) => console.warn(`the page cannot be kept for offline play: ${error}`));
  }

  if (touchScreen) {
    touchScreen = false;
    showTouchControls();
  }
  updateControls();
  layout();
  offerBestLap();
})();
