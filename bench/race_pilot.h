// A race at full speed for the benchmarks: the window contents set up by the creation
// branch, on the headless backend, Space held from the start and the nose steered
// by a simple pilot that keeps the craft near the tunnel's axis. The headless backend's
// virtual clock moves 24 ms at every tick, two frames per tick, as in the game, so every
// run of a lap flies the same frames.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"
#include "shell/images.h"
#include "shell/keys.h"
#include "shell/race_mode.h"
#include "sound/output.h"
#include "sound/setup.h"
#include "watch/pilot.h"
#include "world/course.h"
#include "world/ringwall.h"
#include "world/tunnel.h"

namespace bench {

constexpr int64_t LAP_FRAME_LIMIT = 100000;
constexpr double WALL_SHAKE = 15.0;  // the shake a wall contact starts
// A window whose contents are set up as at creation, in a race just prepared, with Space
// held. The sound bank and music are read from the data directory.
struct Race {
    Game g;
    platform::PosixFiles files{{HG_SOURCE_DIR "/data", "", platform::SettingsPlaces::None, ""}};
    platform::HeadlessPlatform plat{piloted()};

    Race() {
        g.plat = &plat;
        plat.create_window("Hoxen Glimp!", 320, 240);
        create_window_contents(g);  // no settings file: no best lap yet, sound on
        g.mode = MODE_RACE;
        g.s_mode = SMODE_INIT;
        next_tick();
        race_init(g);
    }
    ~Race() {
        sound_shutdown(&g.records->sound);
        release_images(g);
    }

    // Space held throughout; the nose is steered towards the tunnel's axis.
    platform::HeadlessOptions piloted() {
        platform::HeadlessOptions o;
        o.ticks = -1;
        o.files = &files;
        o.tick_input = [this](int64_t, std::vector<platform::KeyLine>* lines) {
            lines->push_back({0, false, pilot_keys(g.records->player)});
            return true;
        };
        return o;
    }

    // The clock moves on and the tick's key poll sees the keys of the tick.
    void next_tick() {
        while (plat.get_message().msg != platform::Msg::Timer) {
        }
        poll_keys(g.keyon, plat);
    }

    // One race frame; every second one begins a new tick.
    void race_frame() {
        if (g.main_loop == 0) {
            next_tick();
        }
        race_run(g);
        g.main_loop ^= 1;
    }

    // The same, timing race_run alone: the seconds it took.
    double timed_race_frame() {
        if (g.main_loop == 0) {
            next_tick();
        }
        const auto t0 = std::chrono::steady_clock::now();
        race_run(g);
        const auto t1 = std::chrono::steady_clock::now();
        g.main_loop ^= 1;
        return std::chrono::duration<double>(t1 - t0).count();
    }

    bool goal_reached() const { return g.records->mes.f_play != 0; }
};

}  // namespace bench
