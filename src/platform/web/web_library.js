// The JavaScript half of the web backend: the functions web_js.h declares. Each one reads
// its arguments out of the WebAssembly memory and hands them to the page (page.js, as
// Module.hgPage). The waiting ones suspend the game (Asyncify) until the page wakes it.
mergeInto(LibraryManager.library, {
  $hgBytes: function (ptr, n) {
    return HEAPU8.subarray(ptr, ptr + n);
  },

  hg_js_caption: function (utf8) {
    Module['hgPage'].caption(UTF8ToString(utf8));
  },
  hg_js_icon__deps: ['$hgBytes'],
  hg_js_icon: function (rgba, w, h) {
    Module['hgPage'].icon(hgBytes(rgba, w * h * 4), w, h);
  },
  hg_js_window: function (w, h) {
    Module['hgPage'].window(w, h);
  },
  hg_js_picture__deps: ['$hgBytes'],
  hg_js_picture: function (rgba, w, h, x, y, k) {
    Module['hgPage'].picture(hgBytes(rgba, w * h * 4), w, h, x, y, k);
  },
  hg_js_text__deps: ['$hgBytes'],
  hg_js_text: function (rgba, w, h, x, y) {
    Module['hgPage'].text(hgBytes(rgba, w * h * 4), w, h, x, y);
  },
  hg_js_cursor: function (shown) {
    Module['hgPage'].cursor(shown !== 0);
  },
  hg_js_fullscreen_available: function () {
    return Module['hgPage'].fullscreenAvailable() ? 1 : 0;
  },
  hg_js_enter_fullscreen: function (w, h) {
    return Module['hgPage'].enterFullscreen(w, h) ? 1 : 0;
  },
  hg_js_leave_fullscreen: function () {
    Module['hgPage'].leaveFullscreen();
  },

  hg_js_wait__deps: ['$Asyncify'],
  hg_js_wait: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['hgPage'].sleep(ms, wakeUp);
    });
  },
  hg_js_message_box__deps: ['$Asyncify'],
  hg_js_message_box: function (text, english, caption, icon, buttons) {
    var t = UTF8ToString(text);
    var e = UTF8ToString(english);
    var c = UTF8ToString(caption);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['hgPage'].messageBox(t, e, c, icon, buttons, wakeUp);
    });
  },
  hg_js_about_box__deps: ['$Asyncify', '$hgBytes'],
  hg_js_about_box: function (caption, english, rgba, w, h) {
    var c = UTF8ToString(caption);
    var e = UTF8ToString(english);
    var pixels = hgBytes(rgba, w * h * 4).slice();
    return Asyncify.handleSleep(function (wakeUp) {
      Module['hgPage'].aboutBox(c, e, pixels, w, h, function () {
        wakeUp(0);
      });
    });
  },

  hg_js_audio_open: function () {
    return Module['hgPage'].audio.open() ? 1 : 0;
  },
  hg_js_audio_write__deps: ['$hgBytes'],
  hg_js_audio_write: function (slot, samples) {
    Module['hgPage'].audio.write(slot, hgBytes(samples, 2048));
  },
  hg_js_audio_done: function (slot) {
    return Module['hgPage'].audio.done(slot) ? 1 : 0;
  },
  hg_js_audio_reset: function () {
    Module['hgPage'].audio.reset();
  },
  hg_js_audio_close: function () {
    Module['hgPage'].audio.close();
  },

  hg_js_data_count: function () {
    return Module['hgPage'].dataFiles.length;
  },
  hg_js_data_name: function (i, dst, max) {
    return stringToUTF8(Module['hgPage'].dataFiles[i].name, dst, max);
  },
  hg_js_data_size: function (i) {
    var f = Module['hgPage'].dataFiles[i];
    return f.bytes ? f.bytes.length : f.missing ? -1 : -2;
  },
  hg_js_data_copy: function (i, dst) {
    HEAPU8.set(Module['hgPage'].dataFiles[i].bytes, dst);
  },
  hg_js_settings_read: function (name, dst, max) {
    var bytes = Module['hgPage'].readSettings(UTF8ToString(name));
    if (bytes === null) {
      return -1;
    }
    HEAPU8.set(bytes.subarray(0, Math.min(bytes.length, max)), dst);
    return bytes.length;
  },
  hg_js_settings_write__deps: ['$hgBytes'],
  hg_js_settings_write: function (name, bytes, n) {
    return Module['hgPage'].writeSettings(UTF8ToString(name), hgBytes(bytes, n)) ? 1 : 0;
  },
  hg_js_settings_remove: function (name) {
    return Module['hgPage'].removeSettings(UTF8ToString(name)) ? 1 : 0;
  },

  hg_js_replay_size: function () {
    var r = Module['hgPage'].replay;
    return r ? r.length : -1;
  },
  hg_js_replay_copy: function (dst) {
    HEAPU8.set(Module['hgPage'].replay, dst);
  },
  hg_js_replay_refused: function (why) {
    Module['hgPage'].replayRefused(UTF8ToString(why));
  },

  hg_js_lockstep_mode: function () {
    return Module['hgPage'].lockstep ? 1 : 0;
  },
  hg_js_lockstep_lines__deps: ['$hgBytes'],
  hg_js_lockstep_lines: function (lines, blocks, n) {
    Module['hgPage'].lockstepLines(UTF8ToString(lines), hgBytes(blocks, n));
  },
  hg_js_lockstep_wait__deps: ['$Asyncify'],
  hg_js_lockstep_wait: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['hgPage'].lockstepWait(wakeUp);
    });
  },
  hg_js_lockstep_keys: function (dst, max) {
    return stringToUTF8(Module['hgPage'].lockstepKeys(), dst, max);
  },
  hg_js_lockstep_refuse: function (message) {
    Module['hgPage'].lockstepRefuse(UTF8ToString(message));
  },
  hg_js_frame: function (mode, sMode, dMode, fSnd, clock, lapBest, fReady, fRetry) {
    Module['hgPage'].frame(mode, sMode, dMode, fSnd, clock, lapBest, fReady, fRetry);
  },
  hg_js_pad_inputs: function () {
    return Module['hgPage'].padInputs();
  },
  hg_js_log: function (utf8) {
    Module['hgPage'].log(UTF8ToString(utf8));
  },
  hg_js_tick: function () {
    Module['hgPage'].tick();
  },
  hg_js_ended: function (code) {
    Module['hgPage'].ended(code);
  },
});
