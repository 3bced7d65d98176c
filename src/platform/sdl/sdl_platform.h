// The SDL2 backend: one window drawn through a streaming ARGB texture, the tick from an
// absolute-deadline loop, key states kept as events are taken, SDL message boxes, the
// about box as a second window, and the wave output on an SDL audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/picture.h"
#include "platform/platform.h"

class SdlPlatform final : public platform::Platform {
  public:
    SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override;

    // Asks for the close command from a signal handler: only sets a flag.
    static void request_close();
    // A close request has not been taken yet.
    static bool close_pending();

    bool create_window(const char* caption, int32_t client_w, int32_t client_h) override;
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba) override;
    platform::WindowRect window_rect() override;
    void place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) override;
    void present(const platform::Picture& picture) override;
    void draw_text(int32_t x, int32_t y, const char* utf8) override;
    void show_cursor(bool shown) override;

    bool fullscreen_available() override;
    bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) override;
    void leave_fullscreen() override;

    bool set_timer(uint32_t period_ms) override;
    void kill_timer() override;

    platform::Message get_message() override;
    void post_message(platform::Message m) override { posted_.push_back(m); }
    bool key_held(uint8_t vk) override { return held_[vk]; }

    int message_box(const char* text_utf8, const char* caption_utf8, platform::BoxIcon icon,
                    platform::BoxButtons buttons, bool owner_window) override;
    void about_box(const char* caption_utf8, const platform::AboutPicture& picture) override;

    uint32_t time_get_time() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
    uint32_t get_tick_count() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
    std::string settings_dir() override;
    platform::WaveOut& wave() override { return *wave_; }

  private:
    bool translate(const SDL_Event& e, platform::Message* m);
    bool take_close_request();
    bool ensure_texture(int32_t w, int32_t h);
    void show_frame();
    void clear_keys();
    void focus_round_trip();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the client area, or the logical screen
    int32_t texture_w_ = 0, texture_h_ = 0;
    SDL_Texture* text_texture_ = nullptr;  // the text line, black-backed
    int32_t text_w_ = 0, text_h_ = 0;      // its size in use
    int32_t text_cap_w_ = 0, text_cap_h_ = 0;
    int32_t text_x_ = 0, text_y_ = 0;
    bool text_shown_ = false;
    int32_t client_w_ = 0, client_h_ = 0;
    bool full_ = false;
    int32_t logical_w_ = 0, logical_h_ = 0;
    platform::PaletteLut lut_ = {};

    bool timer_on_ = false;
    uint32_t period_ = 0;
    uint64_t next_tick_ = 0;  // the deadline of the next tick, SDL milliseconds

    std::deque<platform::Message> posted_;
    bool held_[256] = {};
    std::unique_ptr<platform::WaveOut> wave_;
};
