// hoxen-glimp in a browser page: the game on the web backend, every race recorded and kept
// in the browser's storage beside the settings; or a recording played back in real time;
// or, for tests, lock-step on the headless backend's virtual clock, one tick each time the
// page is asked for one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/keyscript.h"
#include "platform/log.h"
#include "platform/memory_files.h"
#include "platform/web/lockstep.h"
#include "platform/web/web_files.h"
#include "platform/web/web_js.h"
#include "platform/web/web_platform.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"
#include "watch/watch.h"

namespace {

constexpr int32_t KEY_LINE_MAX = 1024;

// Tells the page the state each frame leaves.
void report_frame(const Game& g) {
    const WorkRecords& r = *g.records;
    hg_js_frame(g.mode, g.s_mode, g.d_mode, g.f_snd, r.m_timer.lap_cont, r.m_timer.lap_best,
                r.mes.f_ready, r.mes.f_retry);
}

int run_in_real_time() {
    platform::WebPlatform web;
    return replay::play_keeping_races(web, report_frame);
}

// The recording the page brought, played in the window with its sound; the settings in the
// browser's storage are not touched.
int play_back(int32_t size) {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    hg_js_replay_copy(bytes.data());
    platform::WebPlatform web;
    replay::ReplayFile file;
    std::string why;
    if (replay::decode_replay(bytes.data(), bytes.size(), &file, &why) &&
        replay::data_files_hash(web.files()) != file.header.data_hash) {
        why = "it was recorded on other data files than this page's";
    }
    if (!why.empty()) {
        hg_js_replay_refused(why.c_str());
        return 2;
    }
    replay::PlaybackPlatform plat(file, web.files(), &web, {.real_time = true});
    TraceLog log;
    Game g;
    replay::follow_playback(g, plat, log,
                            [](const Game& game, int32_t, int32_t) { report_frame(game); });
    WinMain(g, plat);
    return plat.diverged() ? 1 : 0;
}

// hg-run's lock-step run in the page: each tick's trace lines go to the page, which hands
// back the keys held in the next tick. As with hg-run --no-settings, the run starts from the
// default settings and keeps what it writes in memory.
struct Lockstep {
    TraceLog log;
    std::string lines;  // the trace lines of the tick under way
    int64_t frame = 0;
    const platform::HeadlessPlatform* plat = nullptr;

    void on_frame(const Game& g, int32_t mode, int32_t s_mode) {
        lines += trace_line(g, frame, plat->tick(), mode, s_mode, log);
        log = TraceLog();
        ++frame;
        report_frame(g);
    }

    // Hands the page the lines and the blocks so far.
    void hand_over() {
        const std::vector<uint8_t>& blocks = plat->wave_out().written();
        hg_js_lockstep_lines(lines.c_str(), blocks.data(), static_cast<int32_t>(blocks.size()));
        lines.clear();
    }

    // Waits for keys the page accepts; a line it cannot read is refused and asked again.
    bool next_input(int64_t tick, std::vector<platform::KeyLine>* input) {
        for (;;) {
            hand_over();
            hg_js_lockstep_wait();
            char held[KEY_LINE_MAX];
            const int32_t n = hg_js_lockstep_keys(held, KEY_LINE_MAX);
            std::string error;
            if (platform::parse_held_line(std::string_view(held, static_cast<size_t>(n)), tick,
                                          input, &error)) {
                return true;
            }
            input->clear();
            hg_js_lockstep_refuse(error.c_str());
        }
    }
};

int run_lockstep() {
    platform::MemoryFiles files;
    platform::put_page_data_files(&files);
    Lockstep run;
    platform::HeadlessOptions o;
    o.ticks = -1;
    o.files = &files;
    o.tick_input = [&run](int64_t tick, std::vector<platform::KeyLine>* input) {
        return run.next_input(tick, input);
    };
    platform::LockstepPlatform plat(o);
    run.plat = &plat.headless();
    Game g;
    g.trace = &run.log;
    g.on_frame = [&run](const Game& game, int32_t mode, int32_t s_mode) {
        run.on_frame(game, mode, s_mode);
    };
    const int code = WinMain(g, plat);
    run.hand_over();  // the last tick's lines
    return code;
}

}  // namespace

int main() {
    // The game's messages go to the console and the page's status line.
    platform::set_log_sink(&hg_js_log);
    const int32_t replay_size = hg_js_replay_size();
    const int code = hg_js_lockstep_mode() != 0 ? run_lockstep()
                     : replay_size >= 0         ? play_back(replay_size)
                                                : run_in_real_time();
    hg_js_ended(code);
    return code;
}
