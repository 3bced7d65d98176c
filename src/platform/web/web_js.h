// What the web backend imports from its JavaScript half (web_library.js, which hands each
// call to the page, page.js). Pointers are into the WebAssembly memory and are read only
// during the call; texts are UTF-8 with a terminating zero.
#pragma once

#include <cstdint>

extern "C" {

// ---------------------------------------------------------------- the screen
// The window's caption and icon (w x h RGBA pixels).
void hg_js_caption(const char* utf8);
void hg_js_icon(const uint8_t* rgba, int32_t w, int32_t h);
// The window's client area: w x h CSS pixels.
void hg_js_window(int32_t w, int32_t h);
// A picture of w x h RGBA pixels with its top-left at (x, y) of the client area (or of the
// logical screen in full screen), each pixel a k x k square.
void hg_js_picture(const uint8_t* rgba, int32_t w, int32_t h, int32_t x, int32_t y, int32_t k);
// A line of text, w x h RGBA pixels drawn at (x, y) of the client area, shown over the
// picture until the next picture.
void hg_js_text(const uint8_t* rgba, int32_t w, int32_t h, int32_t x, int32_t y);
void hg_js_cursor(int32_t shown);
// Whether the page can go full screen at all.
int32_t hg_js_fullscreen_available();
// Full screen with a logical screen of w x h: 0 when the screen is smaller. The browser
// lets a page go full screen only during a key press; without one it goes at the next.
int32_t hg_js_enter_fullscreen(int32_t w, int32_t h);
void hg_js_leave_fullscreen();

// ---------------------------------------------------------------- waiting (asynchronous)
// Sleeps for ms milliseconds, or less when the page wakes the game to close it.
void hg_js_wait(double ms);
// A modal message box: the text, its English translation line for line, the caption;
// icon: 0 stop, 1 exclamation; buttons: 0 OK, 1 Retry and Cancel. Gives 1 for OK, 4 for
// Retry, 2 for Cancel.
int32_t hg_js_message_box(const char* text, const char* english, const char* caption, int32_t icon,
                          int32_t buttons);
// The modal about box: the picture (w x h RGBA) and one "OK!" button.
void hg_js_about_box(const char* caption, const char* english, const uint8_t* rgba, int32_t w,
                     int32_t h);

// ---------------------------------------------------------------- input
// The inputs the browser's gamepads (standard mapping) hold now, one bit each, all pads
// together: bit i is input i of platform/pad_keys.h's PadInput.
int32_t hg_js_pad_inputs();

// ---------------------------------------------------------------- wave output
int32_t hg_js_audio_open();
// Queues 2,048 unsigned 8-bit samples in slot 0 or 1, after the blocks already queued.
void hg_js_audio_write(int32_t slot, const uint8_t* samples);
int32_t hg_js_audio_done(int32_t slot);
void hg_js_audio_reset();
void hg_js_audio_close();

// ---------------------------------------------------------------- files
// The data files that came with the page, by index: the name, the size (-1: the page has
// none of that name, -2: it could not be read) and the contents.
int32_t hg_js_data_count();
int32_t hg_js_data_name(int32_t i, char* dst, int32_t max);
int32_t hg_js_data_size(int32_t i);
void hg_js_data_copy(int32_t i, uint8_t* dst);
// The settings file in the browser's storage: its length (at most max bytes copied), or
// -1 when there is none. Writing gives 0 when the storage refuses it.
int32_t hg_js_settings_read(const char* name, uint8_t* dst, int32_t max);
int32_t hg_js_settings_write(const char* name, const uint8_t* bytes, int32_t n);
// Removes a file of the storage: 0 when there was none or the storage refuses.
int32_t hg_js_settings_remove(const char* name);

// ---------------------------------------------------------------- recordings
// The recording the page was asked to play (index.html?replay=URL, or one dropped on the
// page): its size, or -1 when there is none; and its bytes.
int32_t hg_js_replay_size();
void hg_js_replay_copy(uint8_t* dst);
// The recording cannot be played, for this reason.
void hg_js_replay_refused(const char* why);

// ---------------------------------------------------------------- the run
// 1 for the lock-step test mode (index.html?lockstep).
int32_t hg_js_lockstep_mode();
// Lock-step: hands over the trace lines of the tick that ended and every wave block written
// so far (n bytes), which the page may read until the game runs again.
void hg_js_lockstep_lines(const char* lines, const uint8_t* blocks, int32_t n);
// Lock-step: waits (asynchronously) until the page asks for the next tick.
void hg_js_lockstep_wait();
// The keys of the tick asked for, as a lock-step input line ("SPACE UP").
int32_t hg_js_lockstep_keys(char* dst, int32_t max);
// Refuses the keys of the tick asked for, with a message.
void hg_js_lockstep_refuse(const char* message);
// The state a frame left, for the page and its tests; clock: the race clock's running lap
// time; f_ready and f_retry: the READY? and RETRY? banners are up.
void hg_js_frame(int32_t mode, int32_t s_mode, int32_t d_mode, int32_t f_snd, int32_t clock,
                 int32_t lap_best, int32_t f_ready, int32_t f_retry);
// One line of the game's log (platform/log.h), for the console and the page's status line.
void hg_js_log(const char* utf8);
// A tick was handed to the game.
void hg_js_tick();
// The game has ended with this exit code.
void hg_js_ended(int32_t code);
}
