// The race frame against the limit of its own work.
//
// One lap is flown first to record what 81 of its frames draw (every 25th, from frame 12):
// the slots and the camera, the quads the tunnel hands to its fills, the lines the fills
// walk for them that draw (a keyed line whose every texel is the key draws nothing and is
// left out), the backdrop row and the state of the clock, the banner and the speed bar.
// Then, round after round, interleaved in one run:
//   race frame  a fresh lap flown the same way, timing race_run on the same 81 frames
//   tunnel      print_tunnel on each recorded frame
//   fills       the recorded quads through the fills
//   best case   the recorded lines that draw, walked at their best: the same destination
//               and texel steps, one store a step, no key test, no corner write, no set-up
//   stores      the same destination steps storing a constant, without the texel walk
//   backdrop    the backdrop copy
//   hud         the clock, the banner and the speed bar
// The ratio of the race frame to best case + backdrop + hud says how far the frame is from
// the bare pixel work its algorithm and access pattern need, on any machine. Each replayed
// frame's records are read once before it is timed, so that the timed walk finds them in
// the cache as the fills find their arguments in registers.
//
// Usage: bench_limit [--rounds N] (default 11); pin it to one core with taskset.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "graphics/blit.h"
#include "race_pilot.h"
#include "world/tunnel.h"

namespace {

using bench::Race;
using clock_type = std::chrono::steady_clock;

constexpr int SAMPLE_FIRST = 12;
constexpr int SAMPLE_EVERY = 25;

// What prn_time, prn_mes and prn_powv read.
struct Hud {
    int32_t lap, lap_cont, lap_best, c_lap, c_best, flash_sw, flash_s;
    int16_t f_flash, f_ready, f_retry, f_record;
    double s_v;
};

Hud read_hud(const WorkRecords& r) {
    const TIMERWORK& t = r.m_timer;
    return {t.lap,     t.lap_cont,    t.lap_best,    t.c_lap,       t.c_best,       t.flash_sw,
            t.flash_s, r.mes.f_flash, r.mes.f_ready, r.mes.f_retry, r.mes.f_record, r.player.s_v};
}

void set_hud(WorkRecords* r, const Hud& h) {
    TIMERWORK& t = r->m_timer;
    t.lap = h.lap;
    t.lap_cont = h.lap_cont;
    t.lap_best = h.lap_best;
    t.c_lap = h.c_lap;
    t.c_best = h.c_best;
    t.flash_sw = h.flash_sw;
    t.flash_s = h.flash_s;
    r->mes.f_flash = h.f_flash;
    r->mes.f_ready = h.f_ready;
    r->mes.f_retry = h.f_retry;
    r->mes.f_record = h.f_record;
    r->player.s_v = h.s_v;
}

// A line of a fill in 32 bytes: offsets from the work bitmap's and the atlas's first byte.
struct Walk {
    int32_t p, s;
    int32_t major, minor;  // a diagonal's major step is its row and side step together
    uint32_t g, r;
    uint16_t count, q, last, pad;
};

struct Frame {
    std::vector<RINGWALLCHIP> slots;
    int32_t slot0;
    P3D roll, dis;
    double backfacey;
    Hud hud;
    std::vector<TunnelQuad> quads;
    std::vector<Walk> walks;
};

// A keyed line draws only if one of the texels it reads is not the key, index 0.
bool draws(const SweepLine& l) {
    const uint8_t* t = l.s;
    uint32_t acc = 0;
    for (uint32_t k = 1; k < l.count; ++k) {
        t += l.q + __builtin_add_overflow(acc, l.r, &acc);
        if (*t != 0) {
            return true;
        }
    }
    return l.s[l.last] != 0;
}

Walk walk_of(const SweepLine& l, const uint8_t* frame, const uint8_t* atlas) {
    const intptr_t major = l.diagonal ? l.major + l.minor : l.major;
    return {static_cast<int32_t>(l.p - frame),
            static_cast<int32_t>(l.s - atlas),
            static_cast<int32_t>(major),
            static_cast<int32_t>(l.diagonal ? 0 : l.minor),
            l.g,
            l.r,
            static_cast<uint16_t>(l.count),
            static_cast<uint16_t>(l.q),
            static_cast<uint16_t>(l.last),
            0};
}

// The memory the recorded pointers address: the work bitmap and the atlas of one race.
struct Surfaces {
    uint8_t* frame;
    const uint8_t* atlas;
};

Surfaces surfaces(Race& race) {
    return {race.g.wgbtmsi.hbtm.get(), race.g.records->ring.tx_bmp.hbtm.get()};
}

Frame record(Race& race) {
    WorkRecords& r = *race.g.records;
    Frame f;
    f.slots.assign(std::begin(r.ring.rwchip), std::end(r.ring.rwchip));
    f.slot0 = r.ring.slot0;
    f.roll = r.player.roll;
    f.dis = r.player.dis;
    f.backfacey = r.player.backfacey;
    f.hud = read_hud(r);
    list_tunnel_quads(&r.ring, &r.player, &f.quads);
    const Surfaces s = surfaces(race);
    std::vector<SweepLine> lines;
    for (const TunnelQuad& q : f.quads) {
        lines.clear();
        Q_TexMap_lines(&race.g.wgbtmsi, TUNNEL_VIEW, q.m1x, q.m1y, q.m2x, q.m2y, q.s1x, q.s1y,
                       q.s2x, q.s2y, &r.ring.tx_bmp, q.px, q.py, q.wide, q.hight, &lines);
        for (const SweepLine& l : lines) {
            if (!q.keyed || draws(l)) {
                f.walks.push_back(walk_of(l, s.frame, s.atlas));
            }
        }
    }
    return f;
}

bool sampled(int64_t frame) {
    return frame >= SAMPLE_FIRST && (frame - SAMPLE_FIRST) % SAMPLE_EVERY == 0;
}

// The recording lap; the race stays, its pictures are the ones the records address.
std::vector<Frame> record_lap(Race& race, int64_t* frames) {
    std::vector<Frame> out;
    int64_t n = 0;
    while (!race.goal_reached() && n < bench::LAP_FRAME_LIMIT) {
        race.race_frame();
        if (sampled(n)) {
            out.push_back(record(race));
        }
        ++n;
    }
    *frames = n;
    return out;
}

// A fresh lap, race_run timed on the sampled frames; false if it did not fly as recorded.
bool timed_lap(const std::vector<Frame>& frames, double* seconds) {
    Race race;
    size_t k = 0;
    *seconds = 0;
    for (int64_t n = 0; k < frames.size() && n < bench::LAP_FRAME_LIMIT; ++n) {
        if (!sampled(n)) {
            race.race_frame();
            continue;
        }
        *seconds += race.timed_race_frame();
        const P3D& d = race.g.records->player.dis;
        const P3D& e = frames[k].dis;
        if (d.x != e.x || d.y != e.y || d.z != e.z) {
            return false;
        }
        ++k;
    }
    return k == frames.size();
}

template <typename T>
void touch(const std::vector<T>& v) {
    benchmark::DoNotOptimize(std::accumulate(reinterpret_cast<const uint8_t*>(v.data()),
                                             reinterpret_cast<const uint8_t*>(v.data() + v.size()),
                                             0u, [](unsigned a, uint8_t b) { return a + b; }));
}

template <typename Work>
double timed(Work work) {
    const clock_type::time_point t0 = clock_type::now();
    work();
    benchmark::ClobberMemory();
    const clock_type::time_point t1 = clock_type::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

// The best case of one line: its destination and texel steps, one store a step.
inline void best_walk(const Walk& w, uint8_t* frame, const uint8_t* atlas) {
    uint8_t* p = frame + w.p;
    const uint8_t* s = atlas + w.s;
    const uint8_t* t = s;
    const intptr_t major = w.major;
    const intptr_t minor = w.minor;
    const uint32_t g = w.g;
    const uint32_t r = w.r;
    const uintptr_t q = w.q;
    uint32_t a = 0;
    uint32_t acc = 0;
    for (uint32_t k = w.count - 1u; k != 0; --k) {
        p += major + (minor & -static_cast<intptr_t>(__builtin_add_overflow(a, g, &a)));
        t += q + __builtin_add_overflow(acc, r, &acc);
        *p = *t;
    }
    p += major + (minor & -static_cast<intptr_t>(__builtin_add_overflow(a, g, &a)));
    *p = s[w.last];
}

// The destination steps alone, storing a constant.
inline void store_walk(const Walk& w, uint8_t* frame) {
    uint8_t* p = frame + w.p;
    const intptr_t major = w.major;
    const intptr_t minor = w.minor;
    const uint32_t g = w.g;
    uint32_t a = 0;
    for (uint32_t k = w.count; k != 0; --k) {
        p += major + (minor & -static_cast<intptr_t>(__builtin_add_overflow(a, g, &a)));
        *p = 1;
    }
}

// Each walk over a frame's lines is a function of its own, aligned to a cache line. Inlined
// into the timing loop, its inner loop moved with whatever code the build put before it,
// and that alone moved the best case by a fifth from one build of the benchmark to the
// next.
[[gnu::noinline, gnu::aligned(64)]] void best_walks(const std::vector<Walk>& walks, uint8_t* frame,
                                                    const uint8_t* atlas) {
    for (const Walk& w : walks) {
        best_walk(w, frame, atlas);
    }
}

[[gnu::noinline, gnu::aligned(64)]] void store_walks(const std::vector<Walk>& walks,
                                                     uint8_t* frame) {
    for (const Walk& w : walks) {
        store_walk(w, frame);
    }
}

struct Round {
    double race, tunnel, fills, best, stores, backdrop, hud;
    double ratio() const { return race / (best + backdrop + hud); }
};

Round replay(Race& race, const std::vector<Frame>& frames) {
    Round t = {};
    WorkRecords& r = *race.g.records;
    WGBITMAP* work = &race.g.wgbtmsi;
    const Surfaces s = surfaces(race);
    for (const Frame& f : frames) {
        std::copy(f.slots.begin(), f.slots.end(), r.ring.rwchip);
        r.ring.slot0 = f.slot0;
        r.player.roll = f.roll;
        r.player.dis = f.dis;
        t.tunnel += timed([&] { print_tunnel(work, &r.ring, &r.player); });
    }
    for (const Frame& f : frames) {
        touch(f.quads);
        t.fills += timed([&] {
            for (const TunnelQuad& q : f.quads) {
                const auto fill = q.keyed ? Q_TexMap_kept : Q_TexMap_h_kept;
                fill(work, TUNNEL_VIEW, q.m1x, q.m1y, q.m2x, q.m2y, q.s1x, q.s1y, q.s2x, q.s2y,
                     &r.ring.tx_bmp, q.px, q.py, q.wide, q.hight);
            }
        });
    }
    for (const Frame& f : frames) {
        touch(f.walks);
        t.best += timed([&] { best_walks(f.walks, s.frame, s.atlas); });
    }
    for (const Frame& f : frames) {
        touch(f.walks);
        t.stores += timed([&] { store_walks(f.walks, s.frame); });
    }
    for (const Frame& f : frames) {
        t.backdrop += timed([&] {
            CopyBuffer(work, 100, 100, &r.player.backface, 0, static_cast<int>(f.backfacey), 320,
                       240);
        });
    }
    for (const Frame& f : frames) {
        set_hud(&r, f.hud);
        t.hud += timed([&] {
            prn_time(work, &r.m_timer);
            prn_mes(work, &r.mes);
            prn_powv(work, &r.player);
        });
    }
    return t;
}

struct Spread {
    double median, lo, hi;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

void print_row(const char* what, const std::vector<Round>& rounds, double Round::*field,
               size_t frames) {
    std::vector<double> us;
    for (const Round& r : rounds) {
        us.push_back(1e6 * (r.*field) / static_cast<double>(frames));
    }
    const Spread s = spread(us);
    std::printf("  %-12s %8.1f us  (%.1f to %.1f)\n", what, s.median, s.lo, s.hi);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 11;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_limit [--rounds N]\n");
            return 2;
        }
    }
    Race recorder;
    int64_t lap_frames = 0;
    const std::vector<Frame> frames = record_lap(recorder, &lap_frames);
    size_t quads = 0;
    size_t lines = 0;
    size_t steps = 0;
    size_t swept = 0;
    for (const Frame& f : frames) {
        for (const TunnelQuad& q : f.quads) {
            swept += std::max({std::abs(q.m2x - q.m1x), std::abs(q.m2y - q.m1y),
                               std::abs(q.s2x - q.s1x), std::abs(q.s2y - q.s1y)});
        }
        quads += f.quads.size();
        lines += f.walks.size();
        for (const Walk& w : f.walks) {
            steps += w.count;
        }
    }
    const size_t n = frames.size();
    std::printf("machine: %s\n", cpu_model().c_str());
    std::printf(
        "a lap: %lld frames, %zu of them replayed: %zu quads, %zu lines swept, %zu that draw, "
        "%zu steps a frame\n",
        static_cast<long long>(lap_frames), n, quads / n, swept / n, lines / n, steps / n);
    std::vector<Round> results;
    for (int i = 0; i < rounds; ++i) {
        double race = 0;
        if (!timed_lap(frames, &race)) {
            std::fprintf(stderr, "bench_limit: the lap did not fly as recorded\n");
            return 1;
        }
        Round r = replay(recorder, frames);
        r.race = race;
        results.push_back(r);
    }
    std::printf("per frame, median of %d rounds (lowest to highest):\n", rounds);
    print_row("race frame", results, &Round::race, frames.size());
    print_row("tunnel", results, &Round::tunnel, frames.size());
    print_row("fills", results, &Round::fills, frames.size());
    print_row("best case", results, &Round::best, frames.size());
    print_row("stores", results, &Round::stores, frames.size());
    print_row("backdrop", results, &Round::backdrop, frames.size());
    print_row("hud", results, &Round::hud, frames.size());
    std::vector<double> ratios;
    for (const Round& r : results) {
        ratios.push_back(r.ratio());
    }
    const Spread s = spread(ratios);
    std::printf("ratio race frame / (best case + backdrop + hud): %.2f (%.2f to %.2f)\n", s.median,
                s.lo, s.hi);
    return 0;
}
