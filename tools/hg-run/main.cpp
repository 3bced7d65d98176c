// hg-run: the whole game on the headless backend, for a number of ticks or lock-step with
// a driver on standard input, or playing a recording back; writes a per-frame trace, PNG
// frames and the audio as WAV, records a run, and verifies a recording's lap times.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "base/trace.h"
#include "graphics/frame.h"
#include "options.h"
#include "platform/disk/system_disk.h"
#include "platform/headless/capture.h"
#include "platform/headless/headless.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"
#include "watch/watch.h"

namespace {

namespace fs = std::filesystem;

constexpr int EXIT_USAGE = 2;

// The visible picture of the frame buffer.
bool write_frame_png(const Game& g, const std::string& path) {
    const WGBITMAP& fb = g.wgbtmsi;
    if (fb.hbtm == nullptr || fb.InfoHeader.biWidth < VIEW_X + VIEW_W ||
        picture_height(&fb) < VIEW_Y + VIEW_H) {
        return false;
    }
    const PixelAddress top_left = pixel_address(&fb, VIEW_X, VIEW_Y);
    return platform::write_file(
        path, platform::indexed_png(top_left.p, top_left.row_step, VIEW_W, VIEW_H, g.palette_rgb));
}

// A key timeline this long would take years to play.
constexpr size_t KEYS_FILE_CAP = 16 * 1024 * 1024;

// An input file the run names, read only when it is a regular file of at most cap bytes: a
// FIFO cannot hold the run, nor a device fill its memory. Standard error says why not.
bool read_input_file(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    return platform::read_named_file(path, cap, bytes) == platform::FileFault::None;
}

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

    void on_frame(const Game& g, int32_t mode, int32_t s_mode) {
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
        log = TraceLog();
        if (trace != nullptr) {
            std::fputs(line.c_str(), trace);
        }
        if (o.lockstep) {
            lockstep_out += line;
        }
        if (!o.frames_dir.empty() && frame >= o.from && frame % o.every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06" PRId64 ".png", frame);
            if (!write_frame_png(g, o.frames_dir + name)) {
                std::fprintf(stderr, "hg-run: cannot write frame %" PRId64 "\n", frame);
                frames_failed = true;
            }
        }
        ++frame;
    }

    void flush_lockstep() {
        std::fputs(lockstep_out.c_str(), stdout);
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
                         error.c_str());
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
                     file->header.build.c_str());
    }
    return true;
}

// The recording of the whole run, keeping its last race.
bool save_recording(const replay::Recorder& recorder, platform::Files& data,
                    const std::string& path, int64_t race_first_tick) {
    replay::Recorder copy = recorder;
    copy.data_hash(replay::data_files_hash(data));
    const int64_t last = race_first_tick < 0 ? -1 : recorder.tick();
    return platform::write_file(path, replay::encode_replay(copy.file(race_first_tick, last)));
}

int usage(const std::string& message) {
    std::fprintf(stderr, "hg-run: %s\n%s", message.c_str(), hg_run_usage);
    return EXIT_USAGE;
}

// Checks the run directory, reads the keys and makes the frames' directory.
bool prepare(Run* run, std::string* error) {
    RunOptions& o = run->o;
    o.files.run_dir = o.dir;
    std::error_code ec;
    if (!o.dir.empty() && !fs::is_directory(o.dir, ec)) {
        *error = "no run directory " + o.dir;
        return false;
    }
    if (!o.keys_file.empty()) {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!read_input_file(o.keys_file, KEYS_FILE_CAP, &bytes)) {
            *error = "cannot read " + o.keys_file;
            return false;
        }
        if (!platform::parse_key_timeline(std::string(bytes.begin(), bytes.end()), &o.headless.keys,
                                          &why)) {
            *error = o.keys_file + ": " + why;
            return false;
        }
    }
    if (!o.frames_dir.empty() && !fs::create_directories(o.frames_dir, ec) && ec) {
        *error = "cannot make " + o.frames_dir;
        return false;
    }
    return true;
}

// Opened once every input has been accepted: a run refused before leaves the file it names
// as it was (it may be the recording itself, named twice by mistake).
bool open_trace(Run* run, std::string* error) {
    if (!run->o.trace_file.empty()) {
        run->trace = std::fopen(run->o.trace_file.c_str(), "wb");
        if (run->trace == nullptr) {
            *error = "cannot write " + run->o.trace_file;
            return false;
        }
    }
    return true;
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
    g.trace = &run.log;
    g.on_frame = [&run, &recorder, &race_first_tick](const Game& game, int32_t mode,
                                                     int32_t s_mode) {
        // In the recording's ticks, which leave out the ticks an about box takes.
        if (run.recorder != nullptr && mode == MODE_RACE && s_mode == SMODE_INIT) {
            race_first_tick = recorder.tick();
        }
        run.on_frame(game, mode, s_mode);
    };
    int result = WinMain(g, *game_platform);
    if (!g.destroyed) {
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
    if (!run.o.wav_file.empty() &&
        !platform::write_file(run.o.wav_file, platform::wav_u8_mono(plat.wave_out().written(),
                                                                    platform::WAVE_RATE))) {
        std::fprintf(stderr, "hg-run: cannot write %s\n", run.o.wav_file.c_str());
        result = result == 0 ? 1 : result;
    }
    if (!run.o.record_file.empty() &&
        !save_recording(recorder, files, run.o.record_file, race_first_tick)) {
        std::fprintf(stderr, "hg-run: cannot write %s\n", run.o.record_file.c_str());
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
