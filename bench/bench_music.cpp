// The music on texts at the length cap (1 MiB) built to send a plain scanner far through
// the text, and on the game's own music: taking the text (BM_take_text, the index built),
// opening the title that a race's preparation opens (BM_open_bgm), and the music step after
// an output tick (BM_music_step, sound_play_bgm; BM_music_scan the same with an empty bank,
// so nothing is mixed), each timed call by call. Reported per call: the median, the 99th
// percentile and the slowest (p50_us, p99_us, max_us).
//
// The texts (tests/sound/music_texts.h): rescan, 16 one-beat lines in a repeated section with
// filler after each; near_miss, the same with near misses of the names as filler and more
// than 16 words; late_titles, both titles behind near misses of them; no_title, near misses
// and no title; long_block, one block of 16 instruments' lines without repeat; tails, one
// word of random characters and blanks, the largest index (reported in index_mib).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/sound/music_texts.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"

namespace {

constexpr size_t TEXT_BYTES = 1024 * 1024;
constexpr int64_t STEPS = 2000;  // music steps timed per repetition: 16,000 beats
constexpr int64_t OPENS = 200;
constexpr int64_t TAKES = 5;

// A device that has always finished its blocks: every sound step is an output tick.
class DoneWave : public platform::WaveOut {
  public:
    bool open_device() override { return true; }
    void write(int, const uint8_t*) override {}
    bool done(int) override { return true; }
    void reset() override {}
    void close_device() override {}
};

struct Text {
    const char* name;
    const char* title;  // the one opened
    std::string bytes;
};

std::vector<Text> texts() {
    std::ifstream f("bgm.drm", std::ios::binary);
    std::string game{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    return {
        {"game", "PLAY", game},
        {"rescan", "PLAY", music_texts::rescan(TEXT_BYTES)},
        {"near_miss", "PLAY", music_texts::near_miss(TEXT_BYTES)},
        {"late_titles", "PLAY", music_texts::late_titles(TEXT_BYTES)},
        {"no_title", "PLAY", music_texts::no_title(TEXT_BYTES)},
        {"long_block", "PLAY", music_texts::long_block(TEXT_BYTES)},
        {"tails", "PLAY", music_texts::tails(TEXT_BYTES)},
    };
}

// The sound record as the game sets it up from the data files, then with text as its music.
struct Music {
    DoneWave wave;
    platform::PosixFiles files{{HG_SOURCE_DIR "/data", "", platform::SettingsPlaces::None, ""}};
    std::unique_ptr<SOUNDWORK> sp = std::make_unique<SOUNDWORK>();

    Music(const std::string& text, const char* title) {
        sound_setup(sp.get(), &wave, files);
        take_text(text);
        start(title);
    }
    ~Music() { sound_shutdown(sp.get()); }

    void take_text(const std::string& text) {
        take_bgm_text(sp.get(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void start(const char* title) {
        sp->bgm_f = 1;
        sp->onryou = 0;
        open_bgm(sp.get(), title);
    }
};

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

// Times call, with before run untimed ahead of each.
template <typename Before, typename Call>
void time_each(benchmark::State& state, Before before, Call call) {
    using clock = std::chrono::steady_clock;
    std::vector<double> us;
    for (auto _ : state) {
        before();
        const clock::time_point t0 = clock::now();
        call();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        state.SetIterationTime(s);
        us.push_back(1e6 * s);
    }
    state.counters["p50_us"] = percentile(us, 0.50);
    state.counters["p99_us"] = percentile(us, 0.99);
    state.counters["max_us"] = percentile(us, 1.0);
}

// The bytes the index holds.
double index_bytes(const BGMINDEX& ix) {
    const auto bytes = [](const auto& v) { return static_cast<double>(v.size() * sizeof v[0]); };
    return 4.0 * 4 * (ix.len + 1) + bytes(ix.child_first) + bytes(ix.child_char) +
           bytes(ix.child_node) + bytes(ix.tail_first) + bytes(ix.tail_at) + bytes(ix.word_at) +
           bytes(ix.word_node) + bytes(ix.word_next_same) + bytes(ix.word_seen) +
           bytes(ix.close_at);
}

void BM_take_text(benchmark::State& state, const Text* t) {
    Music m("", t->title);
    time_each(
        state, [] {}, [&] { m.take_text(t->bytes); });
    state.counters["text_kib"] = static_cast<double>(t->bytes.size()) / 1024.0;
    state.counters["index_mib"] = index_bytes(m.sp->bgm.index) / (1024.0 * 1024.0);
}

void BM_open_bgm(benchmark::State& state, const Text* t) {
    Music m(t->bytes, t->title);
    time_each(
        state, [] {}, [&] { m.start(t->title); });
    state.counters["insts"] = m.sp->bgm.inst_max;
}

void BM_music_step(benchmark::State& state, const Text* t) {
    Music m(t->bytes, t->title);
    SOUNDWORK* sp = m.sp.get();
    time_each(
        state, [sp] { sound_out(sp, 1); }, [sp] { sound_play_bgm(sp, 1); });
}

// The same step with no effect in the bank: the scanning alone, nothing mixed.
void BM_music_scan(benchmark::State& state, const Text* t) {
    Music m(t->bytes, t->title);
    SOUNDWORK* sp = m.sp.get();
    sp->snd_max = 0;
    time_each(
        state, [sp] { sound_out(sp, 1); }, [sp] { sound_play_bgm(sp, 1); });
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // near_miss warns of its 17th word at every opening.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) {
        return 1;
    }
    static const std::vector<Text> all = texts();
    for (const Text& t : all) {
        benchmark::RegisterBenchmark((std::string("BM_take_text/") + t.name).c_str(), BM_take_text,
                                     &t)
            ->Iterations(TAKES)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_open_bgm/") + t.name).c_str(), BM_open_bgm,
                                     &t)
            ->Iterations(OPENS)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_music_step/") + t.name).c_str(),
                                     BM_music_step, &t)
            ->Iterations(STEPS)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_music_scan/") + t.name).c_str(),
                                     BM_music_scan, &t)
            ->Iterations(STEPS)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
