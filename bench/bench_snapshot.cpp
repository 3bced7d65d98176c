// The snapshot a kept race starts from: what taking it costs the game as a race begins, and
// what restoring it costs a playback, on a race flown by the pilot of race_pilot.h.
//
// BM_snapshot_take: the game's state taken and stored (against the state before the race,
// packed), as the keeper does it at the end of the race's first tick; its bytes are
// reported. BM_snapshot_restore: the bytes read back and the state put into the game,
// checked and taken again for its hash, as playback does it. BM_startup_hash: the hash of
// what the start-up built, which both take once. At the race's start and after half a lap.
#include <benchmark/benchmark.h>

#include "race_pilot.h"
#include "replay/snapshot.h"

namespace {

// A race after the frames asked for, and the state it is stored against.
struct Taken {
    bench::Race race;
    std::vector<uint8_t> before;  // the state as the race began
    replay::Snapshot s;

    explicit Taken(int64_t frames) : before(replay::take_state(race.g)) {
        for (int64_t f = 0; f < frames; ++f) {
            race.race_frame();
        }
        s.tick = 1;
        s.course_steps = replay::course_steps(race.g);
        s.state = replay::take_state(race.g);
    }
};

void BM_snapshot_take(benchmark::State& state) {
    Taken t(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        t.s.course_steps = replay::course_steps(t.race.g);
        t.s.state = replay::take_state(t.race.g);
        const std::vector<uint8_t> out = replay::encode_snapshot(t.s, t.before);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_snapshot_take)->Arg(2)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_snapshot_restore(benchmark::State& state) {
    Taken t(state.range(0));
    const std::vector<uint8_t> bytes = replay::encode_snapshot(t.s, t.before);
    for (auto _ : state) {
        replay::Snapshot s;
        std::string why;
        if (!replay::decode_snapshot(bytes, t.before, &s, &why) ||
            !replay::put_state(t.race.g, s.state, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        s.state = replay::take_state(t.race.g);
        benchmark::DoNotOptimize(replay::full_state_hash(s));
    }
}
BENCHMARK(BM_snapshot_restore)->Arg(2)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_startup_hash(benchmark::State& state) {
    bench::Race race;
    for (auto _ : state) {
        benchmark::DoNotOptimize(replay::startup_hash(race.g));
    }
}
BENCHMARK(BM_startup_hash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
