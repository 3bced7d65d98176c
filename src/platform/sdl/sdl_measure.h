// The measuring build (HG_MEASURE_TICKS): the time of each tick, the first presentation and,
// at exit, the audio gaps, one line each on standard error, for tools/measure.sh.
#pragma once

#ifdef HG_MEASURE_TICKS

#include <time.h>

#include <cstdint>
#include <cstdio>

namespace sdl_measure {

inline double clock_ms(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

inline void log_tick() {
    std::fprintf(stderr, "measure: tick %.3f\n", clock_ms(CLOCK_MONOTONIC));
}

// Wall-clock time, so that it can be compared with the moment the program was started.
inline void log_present() {
    static bool first = true;
    if (first) {
        first = false;
        std::fprintf(stderr, "measure: first-present %.3f\n", clock_ms(CLOCK_REALTIME));
    }
}

inline void log_underruns(uint64_t n) {
    std::fprintf(stderr, "measure: underruns %llu\n", static_cast<unsigned long long>(n));
}

}  // namespace sdl_measure

#endif
