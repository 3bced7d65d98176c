// A platform that hands every call to the real SDL backend; test drivers override the
// calls they change.
#pragma once

#include "platform/sdl/sdl_platform.h"

// An override changes only what the game asks through this object. Calls the backend makes on
// itself do not come back here, so a driver with its own clock, say, leaves the backend's timing
// alone.
class ForwardingPlatform : public platform::Platform {
  public:
    // The backend is borrowed, not owned: it must outlive this object, so drivers declare it
    // first.
    explicit ForwardingPlatform(SdlPlatform* sdl) : sdl_(sdl) {}

    bool create_window(const char* c, int32_t w, int32_t h) override {
        return sdl_->create_window(c, w, h);
    }
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba) override {
        sdl_->set_icon(w, h, rgba);
    }
    platform::WindowRect window_rect() override { return sdl_->window_rect(); }
    void place_window(int32_t l, int32_t t, int32_t w, int32_t h) override {
        sdl_->place_window(l, t, w, h);
    }
    void present(const platform::Picture& p) override { sdl_->present(p); }
    void draw_text(int32_t x, int32_t y, const char* t) override { sdl_->draw_text(x, y, t); }
    void show_cursor(bool shown) override { sdl_->show_cursor(shown); }
    bool fullscreen_available() override { return sdl_->fullscreen_available(); }
    bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) override {
        return sdl_->enter_fullscreen(w, h, bpp, row);
    }
    void leave_fullscreen() override { sdl_->leave_fullscreen(); }
    // A driver can refuse by returning false without calling the backend, or pass on another
    // period.
    bool set_timer(uint32_t period_ms) override { return sdl_->set_timer(period_ms); }
    void kill_timer() override { sdl_->kill_timer(); }
    platform::Message get_message() override { return sdl_->get_message(); }
    void post_message(platform::Message m) override { sdl_->post_message(m); }
    bool key_held(uint8_t vk) override { return sdl_->key_held(vk); }
    int message_box(const char* t, const char* e, const char* c, platform::BoxIcon i,
                    platform::BoxButtons b, bool o) override {
        return sdl_->message_box(t, e, c, i, b, o);
    }
    void about_box(const char* c, const char* e, const platform::AboutPicture& p) override {
        sdl_->about_box(c, e, p);
    }
    uint32_t time_get_time() override { return sdl_->time_get_time(); }
    uint32_t get_tick_count() override { return sdl_->get_tick_count(); }
    // The game then talks to the returned object directly, past this class. To change file or
    // sound calls, a driver returns an object of its own here or from wave().
    platform::Files& files() override { return sdl_->files(); }
    platform::WaveOut& wave() override { return sdl_->wave(); }

  protected:
    // Open to derived classes, so that an override can still call the real backend before or after
    // its own step.
    SdlPlatform* sdl_;
};
