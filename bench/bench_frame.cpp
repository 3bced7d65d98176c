// One race frame as the race mode runs it (clock, craft, scroll, banners, wall test,
// set_tunnel, backdrop, tunnel, time digits, banner, speed bar), timed frame by frame over
// a whole lap at full speed: Space held from the start, the nose steered by a simple pilot
// that keeps the craft near the tunnel's axis.
//
// The window contents are set up as the creation branch does it, on the headless backend;
// its virtual clock moves 24 ms at every tick, two frames per tick, as in the game.
// Reported per frame: the median and 99th percentile (p50_us, p99_us) and frames per
// second (fps, from the mean). BM_race_tick is the whole tick around the same race: key
// poll, then twice the sound step, the race frame and the presentation of the picture.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"
#include "shell/images.h"
#include "shell/keys.h"
#include "shell/race_mode.h"
#include "shell/tick.h"
#include "sound/output.h"
#include "sound/setup.h"
#include "watch/pilot.h"
#include "world/course.h"
#include "world/ringwall.h"

namespace {

constexpr int32_t DEFAULT_BEST = 5940000;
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
        g.records = std::make_unique<WorkRecords>();
        WorkRecords& r = *g.records;
        r.m_timer.lap_best = DEFAULT_BEST;
        g.f_snd = 1;
        setup_images_and_palette(g);
        plat.set_timer(24);
        set_v_bmp(&r.ring);
        for (int32_t k = 0; k < RING_SHAPES; ++k) {
            set_ringwall(&r.ring, ringwallpara, k);
        }
        sound_setup(&r.sound, &plat.wave(), files);
        g.created = true;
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
        o.tick_input = [this](int64_t, std::vector<platform::KeyLine>* lines) {
            lines->push_back({0, false, ::pilot_keys(g.records->player)});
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

    bool goal_reached() const { return g.records->mes.f_play != 0; }
};

struct Lap {
    int64_t frames;
    int32_t contacts;  // frames that pushed the craft back from the wall
};

// From the race's preparation to the goal line.
Lap lap() {
    Race race;
    Lap l = {0, 0};
    while (!race.goal_reached() && l.frames < LAP_FRAME_LIMIT) {
        race.race_frame();
        l.contacts += race.g.records->player.l == WALL_SHAKE ? 1 : 0;
        ++l.frames;
    }
    return l;
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void report(benchmark::State& state, const std::vector<double>& us, const char* per) {
    double sum = 0;
    for (double t : us) {
        sum += t;
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
    state.counters["max_us"] = percentile(us, 1.0);
    state.counters[per] = 1e6 * static_cast<double>(us.size()) / sum;
}

template <typename Step>
void time_each(benchmark::State& state, Step step, std::vector<double>* us) {
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const clock::time_point t0 = clock::now();
        step();
        const clock::time_point t1 = clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us->push_back(1e6 * s);
    }
}

void BM_race_frame(benchmark::State& state) {
    Race race;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    time_each(
        state, [&race] { race.race_frame(); }, &us);
    report(state, us, "fps");
}

void BM_race_tick(benchmark::State& state) {
    Race race;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    time_each(
        state,
        [&race] {
            race.plat.get_message();
            frame_tick(race.g);
        },
        &us);
    report(state, us, "ticks_per_s");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const Lap l = lap();
    std::printf("a lap: %lld frames, %d of them at the wall\n", static_cast<long long>(l.frames),
                l.contacts);
    benchmark::RegisterBenchmark("BM_race_frame", BM_race_frame)
        ->Iterations(l.frames)
        ->Repetitions(10)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_race_tick", BM_race_tick)
        ->Iterations(l.frames / 2)
        ->Repetitions(10)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
