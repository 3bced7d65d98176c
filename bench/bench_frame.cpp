// One race frame as the race mode runs it (clock, craft, scroll, banners, wall test,
// set_tunnel, backdrop, tunnel, time digits, banner, speed bar), timed frame by frame over
// a whole lap at full speed, flown by the pilot of race_pilot.h.
//
// Reported per frame: the median and 99th percentile (p50_us, p99_us) and frames per
// second (fps, from the mean). BM_race_tick is the whole tick around the same race: key
// poll, then twice the sound step, the race frame and the presentation of the picture.
// BM_race_frame_cold writes 64 MiB between frames, so that each frame finds the caches
// cold, as in the game.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <benchmark/benchmark.h>

#include "race_pilot.h"
#include "shell/tick.h"

namespace {

using bench::Race;

struct Lap {
    int64_t frames;
    int32_t contacts;  // frames that pushed the craft back from the wall
};

// From the race's preparation to the goal line.
Lap lap() {
    Race race;
    Lap l = {0, 0};
    while (!race.goal_reached() && l.frames < bench::LAP_FRAME_LIMIT) {
        race.race_frame();
        l.contacts += race.g.records->player.l == bench::WALL_SHAKE ? 1 : 0;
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

// Times step on every iteration; before runs first, untimed.
template <typename Step, typename Before>
void time_each(benchmark::State& state, Step step, std::vector<double>* us, Before before) {
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        before();
        const clock::time_point t0 = clock::now();
        step();
        const clock::time_point t1 = clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        us->push_back(1e6 * s);
    }
}

template <typename Step>
void time_each(benchmark::State& state, Step step, std::vector<double>* us) {
    time_each(state, step, us, [] {});
}

void BM_race_frame(benchmark::State& state) {
    Race race;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    time_each(
        state, [&race] { race.race_frame(); }, &us);
    report(state, us, "fps");
}

// The same with the caches cold, as in the game, where 23 ms pass between ticks: 64 MiB
// are written between frames, untimed.
void BM_race_frame_cold(benchmark::State& state) {
    Race race;
    std::vector<uint8_t> sweep(64u << 20);
    std::vector<double> us;
    us.reserve(static_cast<size_t>(state.max_iterations));
    time_each(
        state, [&race] { race.race_frame(); }, &us,
        [&sweep] {
            for (size_t i = 0; i < sweep.size(); i += 64) {
                sweep[i] += 1;
            }
            benchmark::ClobberMemory();
        });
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
    benchmark::RegisterBenchmark("BM_race_frame_cold", BM_race_frame_cold)
        ->Iterations(l.frames)
        ->Repetitions(3)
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
