// The Win32 backend: one window of the class "QUORL008" with its window procedure, each
// picture converted through the palette into a DIB section of the client area's size and
// copied to the window, the tick from a deadline on timeGetTime (at a 1 ms timer
// resolution), the keys from WM_KEYDOWN and WM_KEYUP as they are taken from the queue,
// MessageBoxW, the about box as a window of its own, waveOut, XInput gamepads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/disk/disk.h"
#include "platform/picture/picture.h"
#include "platform/platform.h"
#include "platform/tick_deadline.h"
#include "platform/win32/win32_pad.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

class Win32Platform final : public platform::Platform {
  public:
    // instance: the program's, whose resources hold the icon.
    explicit Win32Platform(HINSTANCE instance);
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;
    ~Win32Platform() override;

    // Asks for the close command from another thread (the console's Ctrl+C).
    void request_close();

    void on_sudden_end(std::function<void()> save) override { last_words_ = std::move(save); }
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
    bool key_held(uint8_t vk) override { return held_[vk] || pads_.held(vk); }

    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    platform::BoxIcon icon, platform::BoxButtons buttons,
                    bool owner_window) override;
    void about_box(const char* caption_utf8, const char* english,
                   const platform::AboutPicture& picture) override;

    uint32_t time_get_time() override { return timeGetTime(); }
    uint32_t get_tick_count() override { return GetTickCount(); }
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return *wave_; }

    // The window, once made; for the program's entry and the tests.
    HWND window() const { return hwnd_; }

  private:
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT on_message(UINT msg, WPARAM wp, LPARAM lp);
    bool on_key(UINT msg, WPARAM wp, LPARAM lp);
    void take(platform::Message m);

    // Where the pictures lie in the client area.
    platform::ScreenPlace screen() const;
    // The DIB section at the client area's size (black when new); false without one.
    bool fit_image();
    void show_image(HDC dc);
    // The last picture again, laid out for a new client size.
    void lay_out_again();
    void clear_keys();
    // A modal box of ours has taken the focus and given it back.
    void focus_round_trip();

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    HICON icon_ = nullptr;
    DWORD window_style_ = 0;
    // The client area as it is now.
    int32_t client_w_ = 0, client_h_ = 0;
    int32_t min_client_w_ = 0, min_client_h_ = 0;
    // The window's pixels: a top-down 32-bit DIB section, selected into its own DC.
    HDC image_dc_ = nullptr;
    HBITMAP image_bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    platform::ArgbImage image_ = {};

    bool full_ = false;
    int32_t logical_w_ = 0, logical_h_ = 0;  // the row's screen on a full screen
    RECT window_before_full_ = {};
    platform::ShownPicture shown_ = {};
    bool cursor_shown_ = true;

    bool timer_resolution_ = false;   // timeBeginPeriod(1) is in force
    platform::TickDeadline tick_;     // clock_ milliseconds
    platform::UnwrappedClock clock_;  // timeGetTime

    std::deque<platform::Message> posted_;  // the game's own
    std::deque<platform::Message> taken_;   // from the window procedure
    bool modal_ = false;                    // a box of ours is open: no message for the game
    bool close_in_modal_ = false;
    bool held_[256] = {};
    Win32Pads pads_;
    std::unique_ptr<platform::WaveOut> wave_;
    platform::DiskFiles files_;
    std::function<void()> last_words_;
};
