// The services the game needs from the machine: one window, a periodic tick, the keyboard,
// message boxes, wave output, millisecond counters and the files of the run.
//
// The game talks to this interface only. It hands over finished 8-bit pictures and the
// palette, never game state. Three backends implement it: sdl/ (the desktop), web/ (the
// browser) and headless/ (a virtual clock, scripted keys, captured frames and audio, for
// tests and tools); the files come from a service of their own (files.h), on disk, in
// memory or in the browser's storage.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/files.h"

namespace platform {

// ---------------------------------------------------------------- messages
// What the platform hands to the window procedure.
enum class Msg : uint8_t {
    Timer,       // the periodic tick
    KeyDown,     // a key press or an auto-repeat; wparam is the virtual-key code
    SetFocus,    // the window gained the keyboard focus
    KillFocus,   // the window lost it
    Paint,       // the window must be repainted
    Close,       // the close command (window manager's close button, or SIGINT/SIGTERM)
    Destroy,     // the window is being destroyed
    SysCommand,  // a system command; wparam is the command (SC_ABOUT, SC_FULL_SCREEN)
    Quit,        // ends the message loop; wparam is the exit code
};

struct Message {
    Msg msg;
    uint32_t wparam;
};

// Virtual-key codes of the keys the game knows (letters and digits are their upper-case
// character codes).
namespace vk {
constexpr uint8_t RETURN = 0x0D, SHIFT = 0x10, MENU = 0x12, ESCAPE = 0x1B, SPACE = 0x20;
constexpr uint8_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28;
constexpr uint8_t NUMPAD2 = 0x62, NUMPAD4 = 0x64, NUMPAD5 = 0x65, NUMPAD6 = 0x66, NUMPAD8 = 0x68;
constexpr uint8_t F1 = 0x70, F11 = 0x7A, F12 = 0x7B;
}  // namespace vk

// System-menu command that opens the about box.
constexpr uint32_t SC_ABOUT = 103;
// System command that switches between the window and full screen (Alt+Enter, F11).
constexpr uint32_t SC_FULL_SCREEN = 104;

// ---------------------------------------------------------------- presentation
struct Rgb {
    uint8_t r, g, b;
};

// One presented picture: scr_wide x scr_hight palette indices starting at top_left, each
// row row_step bytes after the previous one (negative for a bottom-up buffer), shown at
// (org_x, org_y) of the window's client area, doubled when f_ex.
struct Picture {
    const uint8_t* top_left;
    int32_t row_step;
    int32_t scr_wide, scr_hight;
    int32_t org_x, org_y;
    bool f_ex;
    const Rgb* palette;  // 256 entries
};

struct WindowRect {
    int32_t left, top, right, bottom;
};

// The rectangle of a client area of w x h at (left, top). A side beyond the 32-bit range
// stays at its end: a position played back from a replay file can be any value.
inline WindowRect window_rect_at(int32_t left, int32_t top, int32_t w, int32_t h) {
    const auto side = [](int32_t a, int32_t b) {
        const int64_t s = int64_t{a} + b;
        return static_cast<int32_t>(s < INT32_MIN ? INT32_MIN : s > INT32_MAX ? INT32_MAX : s);
    };
    return {left, top, side(left, w), side(top, h)};
}

enum class BoxIcon : uint8_t { Stop, Exclamation };
enum class BoxButtons : uint8_t { Ok, RetryCancel };
// Results as the game expects them.
constexpr int IDOK = 1, IDCANCEL = 2, IDRETRY = 4;

// The about box's picture, already converted through its own 16-colour table.
struct AboutPicture {
    int32_t width, height;
    const Rgb* pixels;  // width x height, top row first
};

// ---------------------------------------------------------------- wave output
// 8-bit unsigned mono at 11,025 Hz; two blocks of 2,048 bytes played in the order written.
class WaveOut {
  public:
    static constexpr int BLOCK_BYTES = 2048;
    virtual ~WaveOut() = default;
    // Opens the default output device; false when there is none.
    virtual bool open_device() = 0;
    // Queues block slot (0 or 1) with 2,048 samples; clears its done flag.
    virtual void write(int slot, const uint8_t* samples) = 0;
    // True once the device has played the block last written to slot.
    virtual bool done(int slot) = 0;
    // Stops playback and marks both slots done.
    virtual void reset() = 0;
    virtual void close_device() = 0;
};

// ---------------------------------------------------------------- the platform
class Platform {
  public:
    virtual ~Platform() = default;

    // The game can end without its close: its window system goes away (the X server ends
    // with the session), or the browser discards its hidden page. The backend calls save on
    // the game's thread when that may come (before the program ends, when the page is
    // hidden), so that the game keeps what it must not lose; save may only write files, and
    // the game may go on after it. An empty save unsets it. A backend that cannot end so
    // never calls it.
    virtual void on_sudden_end(std::function<void()> save) { (void)save; }

    // Window. Created at the platform's default position with a client area of
    // client_w x client_h; false when no window can be made.
    virtual bool create_window(const char* caption, int32_t client_w, int32_t client_h) = 0;
    // The window's icon: w x h pixels, four bytes each (red, green, blue, alpha).
    virtual void set_icon(int32_t w, int32_t h, const uint8_t* rgba) = 0;
    virtual WindowRect window_rect() = 0;
    // Places the window with its top-left at (left, top) and a client area of w x h.
    virtual void place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) = 0;
    // The picture's pixels and palette stay as they are until the game draws its next
    // frame: until then the platform may read them again (the screenshot key does).
    virtual void present(const Picture& picture) = 0;
    // Draws one line of text (UTF-8) over the presented picture at a client position,
    // until the next presentation covers it.
    virtual void draw_text(int32_t x, int32_t y, const char* utf8) = 0;
    virtual void show_cursor(bool shown) = 0;

    // Full screen. available: a full screen can be had at all (on a desktop without
    // displays it cannot). enter: takes the whole screen with a logical screen of w x h;
    // false when the display refuses that size; row is the display row asked for, so that
    // a test double can refuse rows by number. leave: back to the window.
    virtual bool fullscreen_available() = 0;
    virtual bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) = 0;
    virtual void leave_fullscreen() = 0;

    // The periodic tick: Timer messages every period_ms, never overlapping and never
    // piling up (at most one pending). set_timer fails when the tick cannot be started.
    virtual bool set_timer(uint32_t period_ms) = 0;
    virtual void kill_timer() = 0;

    // Waits for the next message; the message loop ends at Quit.
    virtual Message get_message() = 0;
    virtual void post_message(Message m) = 0;

    // Key-held state as of the input already taken from the queue.
    virtual bool key_held(uint8_t vk) = 0;

    // Modal message box, also printed to standard error; english is the text's translation,
    // line for line; owner_window: owned by the game window. Modal boxes take the focus:
    // when one owned by the window has closed, the platform has queued KillFocus and then
    // SetFocus for the window.
    virtual int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                            BoxIcon icon, BoxButtons buttons, bool owner_window) = 0;
    // Modal about box: the picture scaled to the box and an "OK!" button, the only way to
    // close it; english is the caption's translation, shown in the box. No message reaches
    // the game while it is open; when it has closed, the platform has queued KillFocus and
    // then SetFocus for the window.
    virtual void about_box(const char* caption_utf8, const char* english,
                           const AboutPicture& picture) = 0;

    // Millisecond counters, 32-bit and wrapping: the multimedia clock and the tick count.
    virtual uint32_t time_get_time() = 0;
    virtual uint32_t get_tick_count() = 0;

    // The data files of the run directory and the settings file.
    virtual Files& files() = 0;

    virtual WaveOut& wave() = 0;
};

}  // namespace platform
