// The measuring build (HG_MEASURE_TICKS): the time of each tick, the cost of each
// presentation, the first presentation, each key press taken, the moments the wave output
// falls silent and sounds again and, at exit, the audio gaps, one line each on standard
// error, for tools/measure.sh.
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

// Times one presentation from its construction to its destruction: the wall time (which
// includes waiting for the X server) and the CPU time of the presenting thread.
struct PresentTimer {
    double wall0 = clock_ms(CLOCK_MONOTONIC);
    double cpu0 = clock_ms(CLOCK_THREAD_CPUTIME_ID);

    PresentTimer() = default;
    PresentTimer(const PresentTimer&) = delete;
    PresentTimer& operator=(const PresentTimer&) = delete;
    ~PresentTimer() {
        std::fprintf(stderr, "measure: present %.3f %.3f\n", clock_ms(CLOCK_MONOTONIC) - wall0,
                     clock_ms(CLOCK_THREAD_CPUTIME_ID) - cpu0);
    }
};

inline void log_key(unsigned code) {
    std::fprintf(stderr, "measure: key %u %.3f\n", code, clock_ms(CLOCK_MONOTONIC));
}

// From the audio thread: what the device plays from sample at of this run on, "silence" or
// "sound", when it changes. A run starts playing when it is asked for.
inline void log_audio(const char* now_playing, int at, int rate) {
    std::fprintf(stderr, "measure: audio %s %.3f\n", now_playing,
                 clock_ms(CLOCK_MONOTONIC) + 1000.0 * at / rate);
}

inline void log_underruns(uint64_t n) {
    std::fprintf(stderr, "measure: underruns %llu\n", static_cast<unsigned long long>(n));
}

}  // namespace sdl_measure

#endif
