// The title record and the six steps of the opening, the title screen and the demo run.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"
#include "math/vec3d.h"

struct TITLEWORK {
    WGBITMAP title;     // "title_m", 240 x 160
    WGBITMAP title2;    // "title_m2", 240 x 160
    WGBITMAP key;       // "title_key", 320 x 200
    WGBITMAP open_chr;  // "open", 240 x 240, indices 0 and 240 only
    int32_t key_wide, key_hight, key_dx, key_a;
    int32_t d_cont;
    int32_t open_sw, open_s, open_cont;
    double kaku;
    P2D tm1, tm2, ts1, ts2;
    double tthm1, tthm2, tths1, tths2;
    double tdthm1, tdthm2, tdths1, tdths2;
    double tlm1, tlm2, tls1, tls2;
    P2D bm1, bm2, bs1, bs2;
    double bthm1, bthm2, bths1, bths2;
    double bdthm1, bdthm2, bdths1, bdths2;
    double blm1, blm2, bls1, bls2;
    int32_t title_wide, title_hight;
    int32_t title_bwide, title_bhight;
};

// The emblem's palette index for each of the 32 opening steps.
extern const uint8_t c_code[32];

struct Game;
void opening_init(Game& g);
void opening_run(Game& g);
void title_init(Game& g);
void title_run(Game& g);
void demo_init(Game& g);
void demo_run(Game& g);
