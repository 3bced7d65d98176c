// The web backend: the game in a browser page. The picture goes to a canvas, keys, focus
// and visibility come from the page's events (emscripten/html5.h), the tick from a
// deadline loop that sleeps between ticks, message boxes and the about box are dialogs in
// the page, the wave output is Web Audio, and the settings live in the browser's storage.
//
// Whatever waits (the loop between ticks, a box until it is answered) hands the browser
// back its thread while it waits: the program is built with Asyncify.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/tick_deadline.h"
#include "platform/web/web_audio.h"
#include "platform/web/web_files.h"
#include "platform/web/web_screen.h"

namespace platform {

class WebPlatform final : public Platform {
  public:
    WebPlatform();
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;
    ~WebPlatform() override;

    // Asks for the close command: the page is being left. Only sets a flag.
    static void request_close();
    // A key the page's touch controls hold (down) or let go, queued as a key event is.
    static void touch_key(uint8_t vk, bool down);

    bool create_window(const char* caption, int32_t client_w, int32_t client_h) override;
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba) override;
    WindowRect window_rect() override;
    void place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) override;
    void present(const Picture& picture) override { screen_.present(picture); }
    void draw_text(int32_t x, int32_t y, const char* utf8) override;
    void show_cursor(bool shown) override;

    bool fullscreen_available() override;
    bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) override;
    void leave_fullscreen() override;

    bool set_timer(uint32_t period_ms) override;
    void kill_timer() override;

    Message get_message() override;
    void post_message(Message m) override { posted_.push_back(m); }
    bool key_held(uint8_t vk) override;

    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    BoxIcon icon, BoxButtons buttons, bool owner_window) override;
    void about_box(const char* caption_utf8, const char* english,
                   const AboutPicture& picture) override;

    uint32_t time_get_time() override;
    uint32_t get_tick_count() override { return time_get_time(); }
    Files& files() override { return files_; }
    WaveOut& wave() override { return wave_; }
    void on_sudden_end(std::function<void()> save) override { sudden_end_save_ = std::move(save); }

  private:
    // Where a held key comes from: each holds its keys on its own, so that a touch control
    // let go does not let go of the same key held on the keyboard.
    enum Source : uint8_t { Keyboard, Touch, Pad, SOURCES };

    // A page event, as it was queued; it changes the key and focus states when taken.
    struct Input {
        enum Kind : uint8_t { KeyDown, KeyUp, Blur, Focus, Hidden, Shown } kind;
        uint8_t vk;
        bool repeat;
        Source source = Keyboard;
    };

    static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
    uint8_t key_of(bool down, const EmscriptenKeyboardEvent& e);
    static EM_BOOL on_focus(int type, const EmscriptenFocusEvent* e, void* self);
    static EM_BOOL on_visibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    // The message of the next queued event that gives one; false when none is left.
    bool take_input(Message* m);
    // Queues the keys the gamepads took or let go since the last poll.
    void poll_pads();
    bool active() const { return !blurred_ && !hidden_; }
    void clear_keys();
    void after_modal_box();

    WebScreen screen_;
    bool full_ = false;
    int32_t full_w_ = 0, full_h_ = 0;  // the row's logical screen

    platform::TickDeadline tick_;  // page milliseconds

    std::deque<Message> posted_;
    std::deque<Input> input_;
    bool held_[SOURCES][256] = {};
    uint32_t pad_inputs_ = 0;                 // as last polled
    bool pads_polled_ = false;                // for the tick that is due
    std::map<std::string, uint8_t> down_at_;  // the game key each place went down as
    bool modal_ = false;                      // a box is open: the page's keys are the box's
    bool blurred_ = false;
    bool hidden_ = false;
    bool was_active_ = true;  // as the game was last told
    // A hidden page may be discarded without a word: what the game must not lose is saved
    // each time the page is hidden.
    std::function<void()> sudden_end_save_;

    WebWaveOut wave_;
    WebFiles files_;
};

}  // namespace platform
