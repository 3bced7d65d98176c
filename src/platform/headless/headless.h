// The headless backend: the platform on a virtual clock, for tests and tools.
//
// Time passes in ticks of tick_ms. get_message hands out the posted messages first; then
// it starts the next tick: the clock advances, the key events due before the tick are
// taken (key-held states change as each is taken), and the tick's Timer follows if the
// timer is running. After the last tick comes one Close, and after that only Quit(0), so a
// run can never hang. Pictures, text and audio are kept for inspection.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/keyscript.h"
#include "platform/memory_files.h"
#include "platform/picture/picture.h"
#include "platform/platform.h"

namespace platform {

constexpr int64_t WAVE_RATE = 11025;

// The virtual wave device: plays the written blocks in order, each 2,048 samples of
// virtual time, and keeps every block written.
class VirtualWaveOut final : public WaveOut {
  public:
    VirtualWaveOut(const uint64_t* elapsed_ms, bool no_device)
        : elapsed_ms_(elapsed_ms), no_device_(no_device) {}

    bool open_device() override;
    void write(int slot, const uint8_t* samples) override;
    bool done(int slot) override;
    void reset() override;
    void close_device() override;

    bool is_open() const { return open_; }
    // Every block written, in order.
    const std::vector<uint8_t>& written() const { return written_; }
    // Samples of virtual time since the backend started.
    int64_t now_samples() const;

  private:
    const uint64_t* elapsed_ms_;
    bool no_device_;
    bool open_ = false;
    int64_t queue_end_ = 0;     // when the last queued block ends, in samples
    int64_t slot_end_[2] = {};  // when each slot's block ends
    bool slot_queued_[2] = {};
    std::vector<uint8_t> written_;
};

struct HeadlessOptions {
    uint32_t tick_ms = 24;
    uint32_t clock_start = 0;  // the millisecond counters' reading before the first tick
    int64_t ticks = 100;       // ticks to run; negative: until the input ends
    KeyTimeline keys;
    bool no_audio_device = false;
    bool no_fullscreen = false;
    // false: presentations are counted and kept for F12, not converted into the screen
    bool convert_pictures = true;
    std::set<int32_t> refuse_rows;  // display rows whose full screen is refused
    int32_t timer_fail = 0;         // the first set_timer calls that fail
    int32_t about_ticks = 10;       // ticks an about box stays open
    int answer = 0;  // every box's answer; 0: IDOK for OK boxes, IDRETRY for Retry/Cancel
    // The run's data files and settings file; null: the platform's own empty memory service.
    Files* files = nullptr;
    // When set, asked before each tick for its key lines instead of keys; false ends the
    // input, and the run closes.
    std::function<bool(int64_t tick, std::vector<KeyLine>* lines)> tick_input;
    // When set, called as each tick begins, before its keys are taken (a runner that paces
    // its ticks in real time waits here).
    std::function<void(int64_t tick)> before_tick;
};

// The last presentation: the client area as ARGB, with the text drawn over it.
struct HeadlessScreen {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    int32_t presents = 0;
    std::string text;  // the last text drawn since the presentation
    int32_t text_x = 0, text_y = 0;
    ArgbImage image() { return {pixels.data(), width, height, width}; }
};

class HeadlessPlatform final : public Platform {
  public:
    explicit HeadlessPlatform(HeadlessOptions options);

    bool create_window(const char* caption, int32_t client_w, int32_t client_h) override;
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba) override;
    WindowRect window_rect() override;
    void place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) override;
    void present(const Picture& picture) override;
    void draw_text(int32_t x, int32_t y, const char* utf8) override;
    void show_cursor(bool shown) override { cursor_shown_ = shown; }

    bool fullscreen_available() override { return !options_.no_fullscreen; }
    bool enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) override;
    void leave_fullscreen() override;

    bool set_timer(uint32_t period_ms) override;
    void kill_timer() override;

    Message get_message() override;
    void post_message(Message m) override { posted_.push_back(m); }
    bool key_held(uint8_t vk) override { return held_[vk]; }

    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    BoxIcon icon, BoxButtons buttons, bool owner_window) override;
    void about_box(const char* caption_utf8, const char* english,
                   const AboutPicture& picture) override;

    uint32_t time_get_time() override { return clock(); }
    uint32_t get_tick_count() override { return clock(); }
    Files& files() override { return options_.files != nullptr ? *options_.files : no_files_; }
    WaveOut& wave() override { return wave_; }

    // For tests and the runner.
    int64_t tick() const { return tick_; }  // the tick under way, -1 before the first
    uint64_t elapsed_ms() const { return elapsed_ms_; }
    bool timer_running() const { return timer_on_; }
    bool fullscreen() const { return full_; }
    bool cursor_shown() const { return cursor_shown_; }
    bool has_window() const { return has_window_; }
    const std::string& caption() const { return caption_; }
    int32_t icon_width() const { return icon_w_; }
    int32_t about_boxes() const { return about_boxes_; }
    const VirtualWaveOut& wave_out() const { return wave_; }
    HeadlessScreen& screen() { return screen_; }

  private:
    // An input event due before a tick, in the order it is taken from the queue.
    struct KeyEvent {
        enum Kind : uint8_t { Release, Hold, Press } kind;
        uint8_t vk;
    };

    uint32_t clock() const { return static_cast<uint32_t>(options_.clock_start + elapsed_ms_); }
    bool begin_tick();
    void queue_key_line(const KeyLine& line);
    void pass_modal_ticks(int32_t n);
    void resize_screen(int32_t w, int32_t h);

    HeadlessOptions options_;
    uint64_t elapsed_ms_ = 0;
    int64_t tick_ = -1;
    size_t next_key_line_ = 0;
    bool input_ended_ = false;
    enum class Ending : uint8_t { Running, CloseSent } ending_ = Ending::Running;

    std::deque<Message> posted_;
    std::deque<KeyEvent> key_events_;
    bool scripted_held_[256] = {};  // the held set as the timeline has it, ahead of held_
    bool held_[256] = {};

    bool timer_on_ = false;
    bool timer_due_ = false;
    int32_t timer_failures_ = 0;

    bool has_window_ = false;
    std::string caption_;
    int32_t icon_w_ = 0;
    WindowRect rect_ = {};
    bool full_ = false;
    int32_t full_w_ = 0, full_h_ = 0;  // the logical screen
    bool cursor_shown_ = true;
    int32_t about_boxes_ = 0;
    PaletteLut lut_ = {};
    Picture last_picture_ = {};  // its pixels stay the game's until it draws the next one
    HeadlessScreen screen_;
    VirtualWaveOut wave_;
    MemoryFiles no_files_;
};

}  // namespace platform
