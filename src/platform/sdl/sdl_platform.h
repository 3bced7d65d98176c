// The SDL2 backend: one window whose surface each picture is converted into, the tick from
// an absolute-deadline loop, key states kept as events are taken, SDL message boxes, the
// about box as a second window, and the wave output on an SDL audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/picture/picture.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/tick_deadline.h"

class SdlModalWindow;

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

    void on_sudden_end(std::function<void()> save) override;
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
    bool key_held(uint8_t vk) override { return held_[vk] || pads_->held(vk); }

    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    platform::BoxIcon icon, platform::BoxButtons buttons,
                    bool owner_window) override;
    void about_box(const char* caption_utf8, const char* english,
                   const platform::AboutPicture& picture) override;

    uint32_t time_get_time() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
    uint32_t get_tick_count() override { return static_cast<uint32_t>(SDL_GetTicks64()); }
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return *wave_; }

  private:
    bool translate(const SDL_Event& e, platform::Message* m);
    bool key_down(uint8_t code, bool alt_held, bool repeat, platform::Message* m);
    bool take_close_request();
    // The window's pixels while one picture or text line is drawn into them.
    struct WindowImage {
        SDL_Surface* surface = nullptr;
        platform::ArgbImage image = {};
        bool direct = false;  // image is the surface's own pixels
        bool ok = false;
    };
    WindowImage begin_image();
    void show_image(const WindowImage& w);
    // Where the pictures lie in the window's pixels.
    platform::ScreenPlace screen_in(const platform::ArgbImage& image) const;
    // Takes the client area's new size from a window event; true when it changed.
    bool track_client_size(const SDL_Event& e);
    // While a modal box takes the events: keeps track of the window's size and of the pads
    // coming and going. The game window shows its last frame again when uncovered, and
    // hands the keyboard on to the box when it takes it (a click on it), as the owner of a
    // modal box does.
    void keep_up(const SDL_Event& e, SdlModalWindow* box);
    void restore_from_maximised();
    void clear_keys();
    void focus_round_trip();
    // Shows line in the window's title for NOTICE_MS, after the caption.
    void show_notice(const std::string& line);
    void end_notice(double now);
    static constexpr double NOTICE_MS = 2500;

    SDL_Window* window_ = nullptr;
    std::string caption_;
    double notice_until_ = 0;    // SDL milliseconds; 0: the title is the caption
    std::vector<uint32_t> own_;  // the window's pixels when its surface has another format
    // The client area's size as it really is, which after a full-screen request can differ
    // from the size of SDL's window surface.
    int32_t client_w_ = 0, client_h_ = 0;
    bool full_ = false;
    int32_t logical_w_ = 0, logical_h_ = 0;  // the row's screen on a full screen
    // The last picture presented; the game keeps its pixels until it draws the next one.
    platform::ShownPicture shown_ = {};

    platform::TickDeadline tick_;  // SDL milliseconds

    std::deque<platform::Message> posted_;
    bool held_[256] = {};
    std::unique_ptr<SdlPads> pads_ = std::make_unique<SdlPads>();
    std::unique_ptr<platform::WaveOut> wave_;
    platform::PosixFiles files_;
};
