// The READY?, RETRY? and NEW RECORD! banners.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"

struct TIMERWORK;

struct MESSAGEWORK {
    WGBITMAP mes_chr;  // "message", 200 x 240
    int16_t f_ready;
    int16_t f_retry;
    int16_t f_record;
    int16_t f_flash;
    int16_t f_play;
    int16_t f_coas;
    double s, sw;    // blink
    double rs, rsw;  // NEW RECORD! lifetime
    double ts, tsw;  // standstill before RETRY?
    double ss, ssw;  // RETRY? time-out
};

void init_mes(MESSAGEWORK* mp);
void move_mes(MESSAGEWORK* mp, const TIMERWORK* tp);
void prn_mes(WGBITMAP* wgp, const MESSAGEWORK* mp);
