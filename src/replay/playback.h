// Playing a recording back: a platform that answers the game's calls from a replay file, and
// checks as it goes that the game still does what it did when it was recorded, to the state
// after the recording's last tick. A kept race's file boots the game from the recorded
// start-up and restores its snapshot before the race's first tick. What the game shows and
// plays goes to an optional platform underneath (a window, a capturing headless backend),
// whose own input is not used, but for Escape and the close button.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/platform.h"
#include "replay/replay_file.h"

struct Game;

namespace replay {

struct PlaybackOptions {
    // Paced by output's tick from the race's preparation on (the ticks before it run as fast
    // as they can); otherwise every tick as fast as it can.
    bool real_time = false;
};

class PlaybackPlatform final : public platform::Platform {
  public:
    // data: the service of the data files, which must be the recording's; output may be null.
    PlaybackPlatform(const ReplayFile& file, platform::Files& data, platform::Platform* output,
                     PlaybackOptions options);

    // The game that plays: a snapshot is restored into it.
    void attach(Game& g) { game_ = &g; }
    // After each frame, with what its trace line shows: compares the state at checkpoints.
    void frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran, const TraceLog& log);

    bool diverged() const { return diverged_; }
    // Playback was ended from outside (Escape, the close button) before the recording's end.
    bool stopped() const { return stopped_; }
    // The recording has been played to its end, and the game's state there is its own.
    bool finished() const { return finished_; }
    int64_t tick() const { return ticks_ - 1; }
    uint64_t state_hash() const { return hash_; }
    int64_t checkpoints_passed() const { return checkpoints_; }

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
    void post_message(platform::Message m) override;
    bool key_held(uint8_t vk) override { return held_[vk]; }
    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    platform::BoxIcon icon, platform::BoxButtons buttons,
                    bool owner_window) override;
    void about_box(const char* caption_utf8, const char* english,
                   const platform::AboutPicture& picture) override;
    uint32_t time_get_time() override { return clock(Tag::Clock); }
    uint32_t get_tick_count() override { return clock(Tag::TickCount); }
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return wave_; }

  private:
    // Takes the next event if it has this tag; otherwise playback has left the recording.
    bool expect(Tag tag, const char* call);
    // A read of an event failed: it ran past the end of the events.
    bool read_failed(const char* what);
    // The events have ended between two messages: they must end after the last tick.
    void end_reached();
    void restore_snapshot();
    // The output shows the restored display row, without a question to the recording.
    void show_restored_row();
    std::string last_tick_text() const;
    bool answer(Question q, const char* call);
    uint32_t clock(Tag tag);
    void apply_held();
    void leave(const std::string& why);
    void end_of_recording();
    // In real time: waits for output's next tick; false when playback is stopped meanwhile.
    bool wait_for_tick();

    class Wave final : public platform::WaveOut {
      public:
        explicit Wave(PlaybackPlatform& p) : p_(p) {}
        bool open_device() override;
        void write(int slot, const uint8_t* samples) override;
        bool done(int slot) override;
        void reset() override;
        void close_device() override;

      private:
        PlaybackPlatform& p_;
        bool output_open_ = false;
    };

    class RecordedFiles final : public platform::Files {
      public:
        RecordedFiles(const ReplayFile& file, platform::Files& data) : file_(file), data_(data) {}
        platform::FileFault check_data_file(const char* name, size_t cap) override {
            return data_.check_data_file(name, cap);
        }
        platform::FileFault read_data_file(const char* name, size_t cap,
                                           std::vector<uint8_t>* bytes) override {
            return data_.read_data_file(name, cap, bytes);
        }
        // The settings the run started from; playback writes none.
        bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
        bool write_settings(const char*, std::vector<uint8_t>,
                            const platform::SettingsMerge&) override {
            return true;
        }
        bool write_beside_settings(const char*, const std::vector<uint8_t>&) override {
            return true;
        }
        bool remove_beside_settings(const char*) override { return true; }
        bool read_beside_settings(const char*, size_t, std::vector<uint8_t>* bytes) override {
            bytes->clear();
            return false;
        }

      private:
        const ReplayFile& file_;
        platform::Files& data_;
    };

    const ReplayFile& file_;
    Game* game_ = nullptr;
    bool restored_ = false;
    platform::Platform* output_;
    PlaybackOptions options_;
    EventReader events_;
    uint64_t done_read_ = 0;
    Wave wave_;
    RecordedFiles files_;
    bool held_[256] = {};
    uint32_t last_clock_ = 0;
    int64_t ticks_ = 0;
    uint64_t hash_;
    int64_t checkpoints_ = 0;
    bool diverged_ = false;
    bool stopped_ = false;
    bool finished_ = false;
    bool output_timer_ = false;
    std::deque<platform::Message> posted_;  // the game's own, once the recording has ended
    bool close_sent_ = false;
};

// Hooks the game's frames to the playback's checks; the game's trace goes to log. then, when
// given, sees each frame after that.
void follow_playback(Game& g, PlaybackPlatform& plat, TraceLog& log,
                     std::function<void(const Game&, int32_t, int32_t)> then = nullptr);

}  // namespace replay
