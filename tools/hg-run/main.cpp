// hg-run: the whole game on the headless backend, for a number of ticks or lock-step with
// a driver on standard input; writes a per-frame trace, PNG frames and the audio as WAV.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/trace.h"
#include "graphics/frame.h"
#include "options.h"
#include "platform/headless/capture.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"
#include "trace_line.h"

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

bool read_whole_file(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

struct Run {
    RunOptions o;
    std::FILE* trace = nullptr;
    std::string lockstep_out;  // the trace lines of the tick under way
    bool bad_input = false;
    int64_t frame = 0;
    const platform::HeadlessPlatform* plat = nullptr;
    TraceLog log;

    void on_frame(const Game& g, int32_t mode, int32_t s_mode) {
        const std::string line = trace_line(g, frame, plat->tick(), mode, s_mode, log);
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

int usage(const std::string& message) {
    std::fprintf(stderr, "hg-run: %s\n%s", message.c_str(), hg_run_usage);
    return EXIT_USAGE;
}

// Reads the keys and opens the outputs.
bool prepare(Run* run, std::string* error) {
    RunOptions& o = run->o;
    o.files.run_dir = o.dir;
    if (!o.keys_file.empty()) {
        std::string text, why;
        if (!read_whole_file(o.keys_file, &text)) {
            *error = "cannot read " + o.keys_file;
            return false;
        }
        if (!platform::parse_key_timeline(text, &o.headless.keys, &why)) {
            *error = o.keys_file + ": " + why;
            return false;
        }
    }
    std::error_code ec;
    if (!o.frames_dir.empty() && !fs::create_directories(o.frames_dir, ec) && ec) {
        *error = "cannot make " + o.frames_dir;
        return false;
    }
    if (!o.trace_file.empty()) {
        run->trace = std::fopen(o.trace_file.c_str(), "w");
        if (run->trace == nullptr) {
            *error = "cannot write " + o.trace_file;
            return false;
        }
    }
    if (!o.dir.empty() && !fs::is_directory(o.dir, ec)) {
        *error = "no run directory " + o.dir;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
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
        if (run.trace != nullptr) {
            std::fclose(run.trace);
        }
        return EXIT_USAGE;
    }
    if (run.o.lockstep) {
        run.o.headless.tick_input = [&run](int64_t tick, std::vector<platform::KeyLine>* lines) {
            return run.next_input(tick, lines);
        };
    }
    platform::PosixFiles files(run.o.files);
    run.o.headless.files = &files;
    platform::HeadlessPlatform plat(run.o.headless);
    run.plat = &plat;
    Game g;
    g.trace = &run.log;
    g.on_frame = [&run](const Game& game, int32_t mode, int32_t s_mode) {
        run.on_frame(game, mode, s_mode);
    };
    int result = WinMain(g, plat);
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
    return run.bad_input ? EXIT_USAGE : result;
}
