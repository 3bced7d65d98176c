// The lock-step test mode of the page: the headless backend's virtual clock, scripted
// keys and captured audio, with every picture also shown on the page's canvas.
#pragma once

#include <cstdint>

#include "platform/headless/headless.h"
#include "platform/web/web_screen.h"

namespace platform {

// Splits one backend's work between two members: calls that set up the window's look and place go
// to both, pictures and text to the canvas alone, and the rest to the headless backend. Whatever
// the game reads back (window rectangle, messages, held keys, time, box answers) therefore comes
// from the headless half, and the canvas never influences a run.
class LockstepPlatform final : public Platform {
  public:
    explicit LockstepPlatform(HeadlessOptions options) : headless_(std::move(options)) {}

    // Both halves get the same size, but the result is the headless backend's alone.
    bool create_window(const char* caption, int32_t client_w, int32_t client_h) override;
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba) override;
    WindowRect window_rect() override { return headless_.window_rect(); }
    // Must reach both halves: window_rect answers from the headless one, while the player sees the
    // canvas.
    void place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) override;
    // The pictures and the text go to the page only: nothing reads the headless screen.
    void present(const Picture& picture) override { screen_.present(picture); }
    void draw_text(int32_t x, int32_t y, const char* utf8) override {
        screen_.draw_text(x, y, utf8);
    }
    void show_cursor(bool shown) override { headless_.show_cursor(shown); }

    bool fullscreen_available() override { return headless_.fullscreen_available(); }
    // The headless backend decides first; if it refuses, the canvas is not moved. When it accepts
    // 640 x 480, say, the canvas is placed at (0, 0) with that size.
    bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) override;
    void leave_fullscreen() override { headless_.leave_fullscreen(); }

    // Timer, message queue, held keys and clock must stay with the same backend, or ticks and time
    // would come from different clocks.
    bool set_timer(uint32_t period_ms) override { return headless_.set_timer(period_ms); }
    void kill_timer() override { headless_.kill_timer(); }

    Message get_message() override { return headless_.get_message(); }
    void post_message(Message m) override { headless_.post_message(m); }
    bool key_held(uint8_t vk) override { return headless_.key_held(vk); }

    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    BoxIcon icon, BoxButtons buttons, bool owner_window) override {
        return headless_.message_box(text_utf8, english, caption_utf8, icon, buttons, owner_window);
    }
    void about_box(const char* caption_utf8, const char* english,
                   const AboutPicture& picture) override {
        headless_.about_box(caption_utf8, english, picture);
    }

    uint32_t time_get_time() override { return headless_.time_get_time(); }
    uint32_t get_tick_count() override { return headless_.get_tick_count(); }
    Files& files() override { return headless_.files(); }
    WaveOut& wave() override { return headless_.wave(); }

    // Read-only view of the headless half; the reference is valid only as long as this object
    // lives.
    const HeadlessPlatform& headless() const { return headless_; }

  private:
    HeadlessPlatform headless_;
    WebScreen screen_;
};

}  // namespace platform
