// hg-run: the whole game on the headless backend, for a number of ticks or lock-step with
// a driver on standard input, or playing a recording back; writes a per-frame trace, PNG
// frames and the audio as WAV, records a run or keeps its races as the desktop does, and
// verifies a recording's lap times.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "base/trace.h"
#include "graphics/frame.h"
#include "options.h"
#include "platform/disk/system_disk.h"
#include "platform/headless/capture.h"
#include "platform/headless/headless.h"
#include "platform/log.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"
#include "watch/watch.h"

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_USAGE = 2;
// --abort-at: the process ends as a crash would end it.
constexpr int EXIT_ABORTED = 3;

// The visible picture of the frame buffer.
bool write_frame_png(const Game& g, const std::string& path, std::string* why) {
    const WGBITMAP& fb = g.wgbtmsi;
    if (fb.hbtm == nullptr || fb.InfoHeader.biWidth < VIEW_X + VIEW_W ||
        picture_height(&fb) < VIEW_Y + VIEW_H) {
        *why = "no frame buffer";
        return false;
    }
    const PixelAddress top_left = pixel_address(&fb, VIEW_X, VIEW_Y);
    return platform::write_output(
        path,
        platform::indexed_png(top_left.p, top_left.row_step, VIEW_W, VIEW_H, g.palette_rgb,
                              platform::PngPacking::Fast),
        why);
}

// A key timeline this long would take years to play.
constexpr size_t KEYS_FILE_CAP = 16 * 1024 * 1024;

// A recording the run names, read only when it is a regular file of at most cap bytes: a
// FIFO cannot hold the run, nor a device fill its memory. Standard error says why not.
bool read_input_file(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    return platform::read_named_file(path, cap, bytes) == platform::FileFault::None;
}

// A key timeline: a regular file, a pipe, or standard input for "-", within the cap.
bool read_keys_file(const std::string& path, std::vector<uint8_t>* bytes) {
    const platform::FileFault fault = platform::read_input(path, KEYS_FILE_CAP, bytes);
    platform::report_refusal(path.c_str(), fault, KEYS_FILE_CAP);
    return fault == platform::FileFault::None;
}

// Each tick at its place in real time: tick n begins n x tick_ms after the first one. A
// tick that is late already begins at once; the ones after it keep their places.
class Pace {
  public:
    explicit Pace(uint32_t tick_ms) : tick_(std::chrono::milliseconds(tick_ms)) {}
    void wait_for(int64_t tick) {
        const auto now = std::chrono::steady_clock::now();
        if (tick == 0) {
            first_ = now;
            return;
        }
        std::this_thread::sleep_until(first_ + tick * tick_);
    }

  private:
    std::chrono::steady_clock::duration tick_;
    std::chrono::steady_clock::time_point first_;
};

struct Run {
    RunOptions o;
    std::FILE* trace = nullptr;
    std::string lockstep_out;  // the trace lines of the tick under way
    bool bad_input = false;
    int64_t frame = 0;
    std::function<int64_t()> tick;
    TraceLog log;
    replay::Recorder* recorder = nullptr;
    replay::PlaybackPlatform* playback = nullptr;
    LapWatch laps;
    int lap_count = 0;
    bool frames_failed = false;

    // log: the frame's trace events.
    void on_frame(const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log) {
        const std::string line = trace_line(g, frame, tick(), mode, s_mode, log);
        if (recorder != nullptr) {
            recorder->frame(g, mode, s_mode, log);
        }
        if (playback != nullptr) {
            playback->frame(g, mode, s_mode, log);
        }
        if (const int32_t lap = laps.frame(g); o.verify && lap > 0) {
            std::printf("lap %d: %d ms (%d'%02d\"%03d)\n", ++lap_count, lap, lap / 60000,
                        lap / 1000 % 60, lap % 1000);
        }
        if (trace != nullptr) {
            std::fputs(line.c_str(), trace);
        }
        if (o.lockstep) {
            lockstep_out += line;
        }
        if (!o.frames_dir.empty() && frame >= o.from && frame % o.every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", frame);
            std::string why;
            if (!write_frame_png(g, o.frames_dir + name, &why)) {
                std::fprintf(stderr, "hg-run: cannot write frame %" PRId64 ": %s\n", frame,
                             why.c_str());
                frames_failed = true;
            }
        }
        ++frame;
    }

    void flush_lockstep() {
        std::fputs(lockstep_out.c_str(), stdout);
        // A piped stdout is block buffered, so without the flush a driver waiting for these lines
        // before it answers would wait forever.
        std::fflush(stdout);
        lockstep_out.clear();
    }

    bool next_input(int64_t tick, std::vector<platform::KeyLine>* lines) {
        flush_lockstep();
        std::string held;
        if (!std::getline(std::cin, held)) {
            return false;
        }
        std::string error;
        if (!platform::parse_held_line(held, tick, lines, &error)) {
            std::fprintf(stderr, "hg-run: input line for tick %" PRId64 ": %s\n", tick,
                         platform::printable(error).c_str());
            bad_input = true;
            return false;
        }
        return true;
    }
};

// Reads a recording and checks that it was made on these data files.
bool load_replay(const std::string& path, platform::Files& data, replay::ReplayFile* file,
                 std::string* error) {
    std::vector<uint8_t> bytes;
    if (!read_input_file(path, replay::MAX_FILE_BYTES, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!replay::decode_replay(bytes.data(), bytes.size(), file, &why)) {
        *error = path + ": " + why;
        return false;
    }
    if (replay::data_files_hash(data) != file->header.data_hash) {
        *error = path + ": recorded on other data files than those of this run directory";
        return false;
    }
    if (file->header.build != replay::build_identity()) {
        std::fprintf(stderr, "hg-run: %s was recorded by %s\n", path.c_str(),
                     platform::printable(file->header.build).c_str());
    }
    return true;
}

// The recording of the whole run, keeping its last race.
bool save_recording(const replay::Recorder& recorder, platform::Files& data,
                    const std::string& path, int64_t race_first_tick, std::string* why) {
    replay::Recorder copy = recorder;
    copy.data_hash(replay::data_files_hash(data));
    const int64_t last = race_first_tick < 0 ? -1 : recorder.tick();
    return platform::write_output(path, replay::encode_replay(copy.file(race_first_tick, last)),
                                  why);
}

int usage(const std::string& message) {
    std::fprintf(stderr, "hg-run: %s\n%s", message.c_str(), hg_run_usage);
    return EXIT_USAGE;
}

// An output file must be new or a regular file: a FIFO would hold the run until someone
// reads it, a device would swallow the output. Looked at before the run, so that a long run
// is not played for an output it cannot write.
bool output_may_go_to(const std::string& path, std::string* error) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        *error = path + ": not a regular file, not written";
        return false;
    }
    return true;
}

// Checks the run directory and the outputs, reads the keys and makes the frames' directory.
bool prepare(Run* run, std::string* error) {
    RunOptions& o = run->o;
    o.files.run_dir = o.dir;
    std::error_code ec;
    if (!o.dir.empty() && !fs::is_directory(o.dir, ec)) {
        *error = "no run directory " + o.dir;
        return false;
    }
    for (const std::string* out : {&o.trace_file, &o.wav_file, &o.record_file}) {
        if (!out->empty() && !output_may_go_to(*out, error)) {
            return false;
        }
    }
    if (!o.keys_file.empty()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!read_keys_file(o.keys_file, &bytes)) {
            *error = "cannot read " + o.keys_file;
            return false;
        }
        if (!platform::parse_key_timeline(std::string(bytes.begin(), bytes.end()), &o.headless.keys,
                                          &why)) {
            *error = o.keys_file + ": " + platform::printable(why);
            return false;
        }
    }
    if (!o.frames_dir.empty() && !fs::create_directories(o.frames_dir, ec) &&
        (ec || !fs::is_directory(o.frames_dir, ec))) {
        *error = "cannot make " + o.frames_dir;
        return false;
    }
    return true;
}

// Opened once every input has been accepted: a run refused before leaves the file it names
// as it was (it may be the recording itself, named twice by mistake).
bool open_trace(Run* run, std::string* error) {
    if (run->o.trace_file.empty()) {
        return true;
    }
    std::string why;
    run->trace = platform::open_output(run->o.trace_file, &why);
    if (run->trace == nullptr) {
        *error = "cannot write " + run->o.trace_file + ": " + why;
        return false;
    }
    return true;
}

// --paced and --abort-at: what happens as each tick begins.
void watch_ticks(const RunOptions& o, platform::HeadlessOptions* h) {
    if (!o.paced && o.abort_at < 0) {
        return;
    }
    h->before_tick = [pace = Pace(h->tick_ms), paced = o.paced,
                      abort_at = o.abort_at](int64_t tick) mutable {
        if (tick == abort_at) {
            // No shut-down at all: nothing is saved or kept, as after a crash.
            std::_Exit(EXIT_ABORTED);
        }
        if (paced) {
            pace.wait_for(tick);
        }
    };
}

}  // namespace

int main(int argc, char** argv) {
    platform::binary_standard_streams();
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(hg_run_usage, stdout);
        return 0;
    }
    Run run;
    std::string error;
    if (!parse_run_options(argc, argv, &run.o, &error)) {
        return usage(error);
    }
    if (!prepare(&run, &error)) {
        std::fprintf(stderr, "hg-run: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (run.o.lockstep) {
        run.o.headless.tick_input = [&run](int64_t tick, std::vector<platform::KeyLine>* lines) {
            return run.next_input(tick, lines);
        };
    }
    watch_ticks(run.o, &run.o.headless);
    // The frames, the trace and the screenshots come from the game's own frame buffer:
    // nothing reads the screen the headless platform would convert every frame into.
    run.o.headless.convert_pictures = false;
    platform::DiskFiles files(run.o.files, platform::system_disk());
    run.o.headless.files = &files;
    platform::HeadlessPlatform plat(run.o.headless);
    platform::Platform* game_platform = &plat;
    run.tick = [&plat] { return plat.tick(); };

    replay::ReplayFile recording;
    std::unique_ptr<replay::PlaybackPlatform> playback;
    if (!run.o.replay_file.empty()) {
        if (!load_replay(run.o.replay_file, files, &recording, &error)) {
            std::fprintf(stderr, "hg-run: %s\n", error.c_str());
            return EXIT_USAGE;
        }
        playback = std::make_unique<replay::PlaybackPlatform>(recording, files, &plat,
                                                              replay::PlaybackOptions{});
        game_platform = playback.get();
        run.playback = playback.get();
        run.tick = [&playback] { return playback->tick(); };
    }
    if (!open_trace(&run, &error)) {
        std::fprintf(stderr, "hg-run: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    replay::Recorder recorder;
    std::unique_ptr<replay::RecordingPlatform> recording_platform;
    int64_t race_first_tick = -1;
    if (!run.o.record_file.empty()) {
        recording_platform = std::make_unique<replay::RecordingPlatform>(plat, recorder);
        game_platform = recording_platform.get();
        run.recorder = &recorder;
    }

    Game g;
    bool destroyed = false;
    int result = 0;
    if (run.o.keep_races) {
        result = replay::play_keeping_races(
            plat, [&run](const Game& game, int32_t mode, int32_t s_mode, const TraceLog& log) {
                run.on_frame(game, mode, s_mode, log);
            });
        // The game that keeps its races is the keeper's: a run that had frames was a run.
        destroyed = run.frame > 0;
    } else {
        if (playback != nullptr) {
            playback->attach(g);
        }
        g.trace = &run.log;
        g.on_frame = [&run, &recorder, &race_first_tick](const Game& game, int32_t mode,
                                                         int32_t s_mode) {
            // In the recording's ticks, which leave out the ticks an about box takes.
            if (run.recorder != nullptr && mode == MODE_RACE && s_mode == SMODE_INIT) {
                race_first_tick = recorder.tick();
            }
            run.on_frame(game, mode, s_mode, run.log);
            run.log = TraceLog();
        };
        result = WinMain(g, *game_platform);
        destroyed = g.destroyed;
    }
    if (playback != nullptr) {
        // What the recording's own end gave the game is not hg-run's answer.
        result = 0;
    } else if (!destroyed) {
        // The game could not start (a data file missing, say): a run of it did not happen.
        std::fprintf(stderr, "hg-run: the game ended before it ran\n");
        result = 1;
    }
    if (run.frames_failed) {
        result = result == 0 ? 1 : result;
    }
    if (run.o.lockstep) {
        run.flush_lockstep();
    }
    if (run.trace != nullptr && std::fclose(run.trace) != 0) {
        std::fprintf(stderr, "hg-run: cannot write %s\n", run.o.trace_file.c_str());
        result = result == 0 ? 1 : result;
    }
    std::string why;
    if (!run.o.wav_file.empty() &&
        !platform::write_output(
            run.o.wav_file, platform::wav_u8_mono(plat.wave_out().written(), platform::WAVE_RATE),
            &why)) {
        std::fprintf(stderr, "hg-run: cannot write %s: %s\n", run.o.wav_file.c_str(), why.c_str());
        result = result == 0 ? 1 : result;
    }
    if (!run.o.record_file.empty() &&
        !save_recording(recorder, files, run.o.record_file, race_first_tick, &why)) {
        std::fprintf(stderr, "hg-run: cannot write %s: %s\n", run.o.record_file.c_str(),
                     why.c_str());
        result = result == 0 ? 1 : result;
    }
    if (playback != nullptr) {
        if (run.o.verify) {
            std::printf("state hash %016llx after %lld ticks, %lld checks passed\n",
                        static_cast<unsigned long long>(playback->state_hash()),
                        static_cast<long long>(playback->tick() + 1),
                        static_cast<long long>(playback->checkpoints_passed()));
        }
        if (playback->diverged()) {
            result = 1;
        }
    }
    return run.bad_input ? EXIT_USAGE : result;
}
