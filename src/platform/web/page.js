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
//                         dropped on the page is played the same way (?replay-dropped)
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const lockstep = params.has('lockstep');
  const measure = params.has('measure');

  const DATA_DIR = 'data/';
  const DATA_FILES = ['bgm.drm', 'ql8_snd.dat', 'ql8_wav.dat', 'quorl008.wri'];
  const STORAGE_PREFIX = 'hoxen-glimp/';

  const byId = (id) => document.getElementById(id);
  const screenEl = byId('screen');
  const logicalEl = byId('logical');
  const pictureEl = byId('picture');
  const textEl = byId('text');
  const statusEl = byId('status');

  function setStatus(text) {
    statusEl.textContent = text;
  }

  // The status line's hint before a key has started the sound, and once it plays.
  const HINTS = {
    game: ['Press a key to start the sound; F1 tells about the game.', 'F1 tells about the game.'],
    replay: ['Playing a recording (press a key for its sound); Esc ends it.',
             'Playing a recording; Esc ends it.'],
  };

  // The hint for the page's kind: the second once the sound plays (a key pressed while the
  // game was still loading has started it already).
  function hint(kind) {
    return HINTS[kind][audio.running() ? 1 : 0];
  }

  function soundStarted() {
    for (const [before, after] of Object.values(HINTS)) {
      if (statusEl.textContent === before) {
        setStatus(after);
      }
    }
  }

  // ---------------------------------------------------------------- data files

  // Each file as {name, bytes} once read; bytes is null and missing true when the server
  // has no such file, and bytes null alone when it could not be read.
  const dataFiles = [];

  async function fetchDataFile(name) {
    try {
      const response = await fetch(DATA_DIR + name, {cache: 'no-cache'});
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

  // The window rows show the client area at its size. In full screen the row's logical
  // screen is scaled by the largest whole factor that fits and centred; a full-screen row
  // that the browser is not showing full screen is shown at its size in the page.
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
      screenEl.style.width = area.w + 'px';
      screenEl.style.height = area.h + 'px';
      place(logicalEl, 0, 0, area.w, area.h);
    }
    place(pictureEl, s * picture.x, s * picture.y, s * picture.k * picture.w,
          s * picture.k * picture.h);
    if (text) {
      place(textEl, s * text.x, s * text.y, s * text.w, s * text.h);
    }
  }

  function showPicture(rgba, w, h, x, y, k) {
    if (pictureEl.width !== w || pictureEl.height !== h) {
      pictureEl.width = w;
      pictureEl.height = h;
      pictureContext = null;
    }
    pictureContext = pictureContext || pictureEl.getContext('2d');
    pictureContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), w, h), 0, 0);
    if (picture.x !== x || picture.y !== y || picture.w !== w || picture.h !== h ||
        picture.k !== k) {
      picture = {x, y, w, h, k};
      layout();
    }
    if (text) {
      text = null;
      textEl.hidden = true;
    }
    if (firstPicture === null) {
      firstPicture = performance.now();
    }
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

  // ---------------------------------------------------------------- waiting

  let wakeSleeper = null;  // wakes the game's sleep between ticks early

  function sleep(ms, wakeUp) {
    const timer = setTimeout(wake, Math.max(0, Math.ceil(ms)));
    function wake() {
      clearTimeout(timer);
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

  function closeBox(answer, wakeUp) {
    boxAnswer = null;
    closeOpenBox = null;
    boxEl.onclose = null;
    boxEl.oncancel = null;
    boxEl.close();
    wakeUp(answer);
  }

  function messageBox(textUtf8, english, caption, icon, buttons, wakeUp) {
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
    boxEl.showModal();
    row.firstChild.focus();
  }

  // The about box closes through its "OK!" button only: Escape does nothing, and a close
  // the browser forces opens it again.
  function aboutBox(caption, rgba, w, h, closed) {
    byId('about-caption').textContent = caption;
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
      this.underruns = 0;         // blocks that found the output already dry
      this.leastLead = null;      // context samples: the least sound queued ahead of a block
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
      this.blocks += 1;
      if (!this.running()) {
        this.silentEnd = Math.max(this.silentEnd, performance.now()) + BLOCK * 1000 / RATE;
        this.slots[slot] = {silent: true, end: this.silentEnd, source: null};
        return;
      }
      const context = this.context;
      const now = context.currentTime * RATE;
      let at = this.queueEnd;
      if (at < now) {
        if (at > 0) {
          this.underruns += 1;
        }
        at = Math.ceil((context.currentTime + LEAD_SECONDS) * RATE);
        this.endSilence();
      } else {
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

  // The first key press starts the sound (and any later one resumes it, stopped by the
  // browser), and a full screen the game asked for before it.
  window.addEventListener('keydown', () => {
    if (lockstep) {
      return;
    }
    audio.start();
    if (fullscreenPending && full !== null) {
      requestFullscreen();
    }
  }, {capture: true});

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

  // A recording dropped on the page is kept for this tab and played in a page of its own.
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file || lockstep) {
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      window.sessionStorage.setItem(DROPPED, base64Of(bytes));
    } catch (error) {
      setStatus('The dropped file is too large to be kept for playing.');
      return;
    }
    window.location.href = window.location.pathname + '?replay-dropped';
  });

  let refused = false;
  function replayRefused(why) {
    refused = true;
    setStatus('This recording cannot be played: ' + (replayError || why) + '.');
  }

  // ---------------------------------------------------------------- the run

  const state = {mode: 0, sMode: 0, dMode: 0, fSnd: 0, clock: 0, lapBest: 0, frames: 0};
  const tickTimes = [];
  let ticks = 0;
  let running = false;
  let ended = null;

  function frame(mode, sMode, dMode, fSnd, clock, lapBest) {
    Object.assign(state, {mode, sMode, dMode, fSnd, clock, lapBest});
    state.frames += 1;
  }

  function tick() {
    ticks += 1;
    if (measure) {
      tickTimes.push(performance.now());
    }
  }

  function endRun(code) {
    running = false;
    ended = code;
    audio.close();
    if (inFullscreen()) {
      document.exitFullscreen().catch(() => {});
    }
    statusEl.hidden = !refused;
    byId('ended').hidden = false;
  }

  byId('again').addEventListener('click', () => window.location.reload());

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
    }),
    // Page time of the first picture, in milliseconds from the start of the page's load.
    firstPicture: () => firstPicture,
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
    ended: endRun,
  };

  window.Module = {
    hgPage: page,
    preRun: [function () {
      Module.addRunDependency('hg-data');
      Promise.all([dataReady, replayReady]).then(() => Module.removeRunDependency('hg-data'));
    }],
    onRuntimeInitialized: () => {
      running = true;
      if (!lockstep) {
        markReady();
      }
      setStatus(lockstep    ? 'Lock-step test mode: window.hg.tick(keys) runs a tick.'
                : replaying ? hint('replay')
                            : hint('game'));
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    onAbort: () => setStatus('The game stopped with an error.'),
  };
  layout();
  offerBestLap();
})();
