// Recording a run: a platform that passes every call through to a real one and notes what
// the game received, and the keeping of each race's recording beside the settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/platform.h"
#include "replay/replay_file.h"

struct Game;

namespace replay {

// The program that records, as replay files name it.
std::string build_identity();

// A hash of the four data files as the file service gives them (names, sizes, contents);
// a file that cannot be read counts as its fault alone.
uint64_t data_files_hash(platform::Files& files);

// The event stream of a run as it is taken, with a state checkpoint every 64 ticks.
class Recorder {
  public:
    void timer();
    void message(platform::Message m);
    void clock(Tag tag, uint32_t now);
    void held(const std::vector<uint8_t>& toggled);
    void box(int answer);
    void answer(Question q, bool yes);
    void window_rect(const platform::WindowRect& r);
    void done(bool yes);
    void settings(bool found, const std::vector<uint8_t>& bytes);
    void data_hash(uint64_t hash) { header_.data_hash = hash; }

    // After each frame, with what its trace line shows.
    void frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran, const TraceLog& log);

    // The tick under way (-1 before the first).
    int64_t tick() const { return ticks_ - 1; }
    // The run so far, keeping the race from first_tick to last_tick.
    ReplayFile file(int64_t first_tick, int64_t last_tick) const;

  private:
    ReplayHeader header_;
    std::vector<uint8_t> events_;
    std::vector<uint8_t> done_;
    uint64_t done_bits_ = 0;
    int64_t ticks_ = 0;
    uint32_t last_clock_ = 0;
    uint64_t hash_ = 0xcbf29ce484222325u;
};

// The platform of a recorded run: inner's answers, each noted by the recorder.
class RecordingPlatform final : public platform::Platform {
  public:
    RecordingPlatform(platform::Platform& inner, Recorder& recorder);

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
    bool key_held(uint8_t vk) override;
    int message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                    platform::BoxIcon icon, platform::BoxButtons buttons,
                    bool owner_window) override;
    void about_box(const char* caption_utf8, const platform::AboutPicture& picture) override;
    uint32_t time_get_time() override;
    uint32_t get_tick_count() override;
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return wave_; }

  private:
    // The held keys as inner has them now, against the last ones noted.
    void note_held();

    class Wave final : public platform::WaveOut {
      public:
        Wave(platform::WaveOut& inner, Recorder& recorder) : inner_(inner), recorder_(recorder) {}
        bool open_device() override;
        void write(int slot, const uint8_t* samples) override { inner_.write(slot, samples); }
        bool done(int slot) override;
        void reset() override { inner_.reset(); }
        void close_device() override { inner_.close_device(); }

      private:
        platform::WaveOut& inner_;
        Recorder& recorder_;
    };

    class RecordedFiles final : public platform::Files {
      public:
        RecordedFiles(platform::Files& inner, Recorder& recorder)
            : inner_(inner), recorder_(recorder) {}
        platform::FileFault check_data_file(const char* name, size_t cap) override {
            return inner_.check_data_file(name, cap);
        }
        platform::FileFault read_data_file(const char* name, size_t cap,
                                           std::vector<uint8_t>* bytes) override {
            return inner_.read_data_file(name, cap, bytes);
        }
        bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
        bool write_settings(const char* name, std::vector<uint8_t> bytes,
                            const platform::SettingsMerge& merge) override {
            return inner_.write_settings(name, std::move(bytes), merge);
        }
        bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) override {
            return inner_.write_beside_settings(name, bytes);
        }
        bool remove_beside_settings(const char* name) override {
            return inner_.remove_beside_settings(name);
        }

      private:
        platform::Files& inner_;
        Recorder& recorder_;
    };

    platform::Platform& inner_;
    Recorder& recorder_;
    Wave wave_;
    RecordedFiles files_;
    bool held_[256] = {};
};

// Keeps the recordings of a run's races beside the settings file: the last race
// (quorl008-last.hgr) whenever a race is left, and the race in which the best lap was set
// (quorl008-best.hgr), until the best lap is forgotten. A better best lap that another
// game saved meanwhile keeps its own race.
class RaceKeeper {
  public:
    static constexpr const char* LAST_RACE = "quorl008-last.hgr";
    static constexpr const char* BEST_LAP = "quorl008-best.hgr";

    RaceKeeper(Recorder& recorder, platform::Files& files) : recorder_(recorder), files_(files) {}
    // After each frame (after the recorder has seen it).
    void frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran);
    // At the end of the run: a race still under way is kept as it stands.
    void finish();
    // A race under way is kept as it stands so far, and goes on.
    void keep_so_far();

  private:
    void race_left();
    void keep_race();

    Recorder& recorder_;
    platform::Files& files_;
    int64_t race_first_tick_ = -1;  // the race under way, from its preparation
    int32_t best_at_race_start_ = 0;
    int32_t last_best_ = -1;
    bool forgot_ = false;  // E with Space: this run's best lap replaces the saved one
    bool data_hashed_ = false;
};

// What a run that keeps its races shows of each frame: the game, the mode and step that ran,
// and the frame's trace events.
using FrameHook =
    std::function<void(const Game&, int32_t mode_ran, int32_t s_mode_ran, const TraceLog& log)>;

// A whole run of the game on backend, recorded, its races kept beside the settings file;
// then, when given, sees each frame. Gives the game's exit code.
int play_keeping_races(platform::Platform& backend, const FrameHook& then);
int play_keeping_races(platform::Platform& backend,
                       const std::function<void(const Game&)>& then = nullptr);

}  // namespace replay
