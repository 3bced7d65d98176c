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
// What this build was made for and with: "x86_64 Linux, GNU 12.2.0". Recordings do not
// carry it, since every target plays the same recordings alike.
std::string build_description();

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
    // Between two messages: before the first tick, the events so far are the start-up.
    void between_messages();

    // After each frame, with what its trace line shows.
    void frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran, const TraceLog& log);

    // The tick under way (-1 before the first), and the ticks so far.
    int64_t tick() const { return ticks_ - 1; }
    int64_t ticks() const { return ticks_; }
    // The events since the start-up (or the last drop).
    size_t events_kept() const { return events_.size() - startup_bytes_; }
    uint64_t state_hash() const { return hash_; }
    // The last millisecond reading the game was given.
    uint32_t last_clock() const { return last_clock_; }
    // The run so far, keeping the race from first_tick to last_tick.
    ReplayFile file(int64_t first_tick, int64_t last_tick) const;

    // A run that keeps only its races drops what no kept race needs: the events since the
    // start-up, once a race's snapshot is taken, or while no race is under way.
    void drop_since_startup();
    // The start-up and the events since the last drop, played from snapshot.
    ReplayFile kept_file(int64_t first_tick, int64_t last_tick, std::vector<uint8_t> snapshot,
                         int32_t best_lap) const;

  private:
    ReplayHeader header_;
    std::vector<uint8_t> events_;
    std::vector<uint8_t> done_;
    uint64_t done_bits_ = 0;
    uint64_t startup_bytes_ = 0;  // the events before the first tick
    uint64_t startup_done_bits_ = 0;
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
    void about_box(const char* caption_utf8, const char* english,
                   const platform::AboutPicture& picture) override;
    uint32_t time_get_time() override;
    uint32_t get_tick_count() override;
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return wave_; }

    // Called between two messages, before the next one is asked for: the game stands
    // between two ticks there.
    void on_between_messages(std::function<void()> f) { between_ = std::move(f); }
    // Called in every write of the settings, after the game's own merge, with the file as
    // it is now and the bytes about to be written: under the same lock as the write.
    void on_settings_write(platform::SettingsMerge f) { files_.hook = std::move(f); }
    // The keys held as the game sees them.
    const bool* held() const { return held_; }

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
                            const platform::SettingsMerge& merge) override;
        bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) override {
            return inner_.write_beside_settings(name, bytes);
        }
        bool remove_beside_settings(const char* name) override {
            return inner_.remove_beside_settings(name);
        }
        bool read_beside_settings(const char* name, size_t max,
                                  std::vector<uint8_t>* bytes) override {
            return inner_.read_beside_settings(name, max, bytes);
        }
        void remove_killed_writes_beside(const char* name) override {
            inner_.remove_killed_writes_beside(name);
        }

        platform::SettingsMerge hook;

      private:
        platform::Files& inner_;
        Recorder& recorder_;
    };

    platform::Platform& inner_;
    Recorder& recorder_;
    Wave wave_;
    RecordedFiles files_;
    bool held_[256] = {};
    std::function<void()> between_;
};

// Keeps the recordings of a run's races beside the settings file: the last race
// (quorl008-last.hgr) whenever a race is left, and the race of the best lap
// (quorl008-best.hgr), up to the end of that lap, until the best lap is forgotten. Each
// race is kept from a snapshot taken as it begins, so that a recording holds its race and
// not the run before it.
//
// A new best lap is saved at once when it ends: the settings as the game saves them at its
// close, and, in the same write and under its lock, its recording first. So a game that
// ends at any moment leaves settings and a recording that agree, or a recording one lap
// ahead, whose lap the next write of the settings takes; two games at once end with the
// better lap and its recording; and a recording that cannot be written is reported, with
// no recording of another lap left beside the best lap.
//
// A race that goes on for very long (a key held down for hours) is kept from the start of a
// later lap: once its events pass race_bytes, a new snapshot is taken as the next lap
// starts. So no recording grows past about that, and a browser's storage never fills.
class RaceKeeper {
  public:
    static constexpr const char* LAST_RACE = "quorl008-last.hgr";
    static constexpr const char* BEST_LAP = "quorl008-best.hgr";
    // About forty laps.
    static constexpr size_t RACE_BYTES = 256 * 1024;

    // Keeps the races of g, which plat records; takes its place between plat's messages
    // and in each write of the settings.
    RaceKeeper(Game& g, Recorder& recorder, RecordingPlatform& plat, platform::Files& files,
               size_t race_bytes = RACE_BYTES);
    // After each frame (after the recorder has seen it).
    void frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran);
    // At the end of the run: a race still under way is kept as it stands.
    void finish();
    // A race under way is kept as it stands so far, and goes on.
    void keep_so_far();

  private:
    struct Race {
        int64_t first_tick = -1;        // its preparation; -1: no race under way
        bool last_frame_raced = false;  // the tick's last frame ran the race
        bool lap_started = false;       // a lap started in the tick
        std::vector<uint8_t> snapshot;  // taken at the end of its first raced tick
        bool left = false;
        int32_t best_lap = 0;  // the new best lap it set
    };

    void between_ticks();
    void hash_data_files();
    // The race so far as a kept recording; nothing before its first race frame.
    std::vector<uint8_t> kept_race_bytes();
    void take_snapshot();
    void save_best_lap();
    void keep_race();
    // In a write of the settings: bytes as the game writes them, on_disk as the file is.
    void settings_write(const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes);
    void write_best_lap_recording();
    // The best lap the kept best lap's recording holds, 0 for none.
    int32_t kept_best_lap();

    Game& game_;
    Recorder& recorder_;
    RecordingPlatform& plat_;
    platform::Files& files_;
    size_t race_bytes_;
    Race race_;
    std::vector<uint8_t> booted_;  // the game's state as its start-up left it
    uint64_t startup_hash_ = 0;
    bool startup_hashed_ = false;
    bool data_hashed_ = false;
    int32_t last_best_ = -1;
    int16_t last_cont_f_ = 0;
    bool new_best_ = false;  // a best lap ended in this tick
    bool forget_ = false;    // E with Space forgot the best lap in this tick
    bool forgot_ = false;    // and this run's best lap replaces the saved one
    // The best lap saved next, with its recording, and the lap's time; 0 for none.
    std::vector<uint8_t> pending_recording_;
    int32_t pending_lap_ = 0;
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
