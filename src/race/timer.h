// The race clock: frame time and motion factor, lap timing, and the sprite-digit displays.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"

constexpr int32_t NO_BEST_LAP = 5940000;  // 99 minutes: no best lap yet

struct TIMERWORK {
    WGBITMAP num_chr32;    // "number32", 240 x 32
    WGBITMAP num_chr16_1;  // "number16_1", 120 x 16
    WGBITMAP num_chr16_2;  // "number16_2", 120 x 16
    WGBITMAP best;         // "besttime", 40 x 16
    uint32_t o_time;       // millisecond counter at the previous cont_time
    double time_sel;       // clamped frame length, 20..100 ms
    double t_fact;         // time_sel x 0.025
    int32_t lap;
    int32_t lap_cont;
    int32_t lap_best;
    int32_t c_lap;
    int32_t c_best;
    int32_t flash_sw;
    int32_t flash_s;
    int16_t cont_f;
};

void init_timer(TIMERWORK* tp);
// now: the system millisecond counter (the multimedia clock).
double cont_time(TIMERWORK* tp, uint32_t now);
void prn_num32(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr);
void prn_num16_lap(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr);
void prn_num16_best(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr);
void prn_time32(WGBITMAP* wgp, const TIMERWORK* tp);
void prn_time16_lap(WGBITMAP* wgp, const TIMERWORK* tp);
void prn_time16_best(WGBITMAP* wgp, const TIMERWORK* tp);
void prn_time(WGBITMAP* wgp, TIMERWORK* tp);
