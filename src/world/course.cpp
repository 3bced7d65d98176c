#include "world/course.h"

#include <string_view>

namespace {

// The bend shape of rows 0..409, one digit per row.
constexpr std::string_view course_bends =
    "00000000002002002002002002002000000000000000000000"
    "10010010010010010010000000000020202020200000020202"
    "02020000000000010101010100000022222000002222200000"
    "00000000001010101010101010101000000000002020202020"
    "20202020200000000000222220000000000111110000000000"
    "11111111111111111111222222222222222222221111122222"
    "11111222221111111111222222222211111111111111111111"
    "22222222222222222222000000000000000000000000000000"
    "0000000000";

// The side pattern of rows 0..409, one letter per row.
constexpr std::string_view course_sides =
    "aaaaaaaabcdedfddedfddedfddedfddedfddedfddedfddedfd"
    "dedfddedfddedfddedfddedfddedfddedfddedfddedfddedfd"
    "dedfddedfddedfddedfddedfddedfdghgijghkhjhkhglighgm"
    "ghgijghkhjhkhglighgmghgijghkhjhkhglighgmghgijghkhj"
    "hkhglighgmnnopnnopnnopnnopnnopnnopnnopnnopnnopnnop"
    "nnopnnopnnopnnopnnopnnopnnopnnopnnoqpnnndedfdedere"
    "dedfdederededfddedfdedereederededfddedfddedfddedfd"
    "dedfddedfddedfddedfddedfddedfddedfddedfdcsaaaatuvu"
    "twxyztuvut";

constexpr int LAP_ROWS = MAPDATA_ROWS - 1;
static_assert(course_bends.size() == LAP_ROWS);
static_assert(course_sides.size() == LAP_ROWS);

constexpr int START_ROW = 9;
constexpr int GOAL_ROW = 390;

// The textures of the eight sides, as indices into v_bmp, for patterns a..z.
constexpr int32_t side_patterns[26][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},          // a
    {0, 0, 5, 6, 7, 0, 0, 0},          // b: start lettering
    {4, 4, 4, 4, 4, 4, 4, 4},          // c: the start and goal line
    {2, 0, 3, 1, 2, 0, 3, 0},          // d
    {3, 1, 2, 1, 3, 1, 2, 0},          // e
    {3, 1, 2, 0, 3, 1, 2, 0},          // f
    {2, 11, 3, 1, 2, 11, 3, 35},       // g
    {3, 11, 2, 1, 3, 11, 2, 35},       // h
    {3, 11, 2, 11, 3, 11, 2, 35},      // i
    {2, 35, 3, 1, 2, 35, 3, 35},       // j
    {2, 11, 3, 11, 2, 11, 3, 35},      // k
    {3, 35, 2, 1, 3, 35, 2, 35},       // l
    {3, 35, 2, 11, 3, 35, 2, 35},      // m
    {11, 32, 3, 1, 2, 31, 11, 35},     // n
    {34, 30, 3, 1, 2, 29, 34, 34},     // o
    {33, 28, 3, 1, 2, 27, 33, 33},     // p
    {0, 0, 3, 1, 2, 0, 0, 0},          // q
    {2, 0, 3, 0, 2, 0, 3, 0},          // r
    {0, 0, 8, 9, 10, 0, 0, 0},         // s: goal lettering
    {11, 11, 11, 11, 11, 11, 11, 11},  // t
    {11, 0, 11, 0, 11, 0, 11, 0},      // u
    {0, 11, 0, 11, 0, 11, 0, 11},      // v
    {11, 11, 21, 22, 23, 11, 11, 11},  // w
    {14, 11, 24, 25, 26, 11, 12, 13},  // x
    {17, 11, 11, 11, 11, 11, 15, 16},  // y
    {20, 11, 11, 11, 11, 11, 18, 19},  // z
};

constexpr RINGWALLMAPDATA course_row(int n) {
    RINGWALLMAPDATA row = {};
    if (n == LAP_ROWS) {
        row.atb = ATB_END;
        for (int j = 0; j < 8; ++j) {
            row.hface[j] = -1;
        }
        return row;
    }
    row.hring = course_bends[n] - '0';
    row.atb = n == START_ROW ? ATB_START : n == GOAL_ROW ? ATB_GOAL : ATB_NONE;
    const int32_t* pattern = side_patterns[course_sides[n] - 'a'];
    for (int j = 0; j < 8; ++j) {
        row.hface[j] = pattern[j];
    }
    return row;
}

}  // namespace

#define HG_ROWS10(n)                                                                           \
    course_row(n), course_row(n + 1), course_row(n + 2), course_row(n + 3), course_row(n + 4), \
        course_row(n + 5), course_row(n + 6), course_row(n + 7), course_row(n + 8),            \
        course_row(n + 9)
#define HG_ROWS100(n)                                                                         \
    HG_ROWS10(n), HG_ROWS10(n + 10), HG_ROWS10(n + 20), HG_ROWS10(n + 30), HG_ROWS10(n + 40), \
        HG_ROWS10(n + 50), HG_ROWS10(n + 60), HG_ROWS10(n + 70), HG_ROWS10(n + 80),           \
        HG_ROWS10(n + 90)

// Built from the strings above while compiling; row 410 is the end marker.
constinit const RINGWALLMAPDATA mapdata[MAPDATA_ROWS] = {HG_ROWS100(0),   HG_ROWS100(100),
                                                         HG_ROWS100(200), HG_ROWS100(300),
                                                         HG_ROWS10(400),  course_row(410)};

#undef HG_ROWS100
#undef HG_ROWS10

const FACEBMP v_bmp_table[V_BMP_COUNT] = {
    {0, 300, 200, 25, 10, 0, 0, 0},  // plain frame with dark centre
    {0, 400, 200, 25, 10, 1, 0, 0},  // stone
    {0, 500, 200, 25, 10, 1, 0, 0},  // panel grid
    {0, 500, 200, 25, 10, 1, 0, 0},  // panel grid
    {0, 600, 100, 25, 10, 1, 0, 0},  // the start and goal line
    {0, 300, 0, 25, 10, 1, 0, 0},    // start lettering
    {0, 400, 0, 25, 10, 1, 0, 0},   {0, 500, 0, 25, 10, 1, 0, 0},
    {0, 300, 100, 25, 10, 1, 0, 0},  // goal lettering
    {0, 400, 100, 25, 10, 1, 0, 0}, {0, 500, 100, 25, 10, 1, 0, 0},
    {0, 600, 0, 25, 10, 0, 0, 0},  // empty: an opening in the wall
    {0, 0, 0, 25, 10, 0, 0, 0},    // picture tiles
    {0, 100, 0, 25, 10, 0, 0, 0},   {0, 200, 0, 25, 10, 0, 0, 0},
    {0, 0, 100, 25, 10, 0, 0, 0},   {0, 100, 100, 25, 10, 0, 0, 0},
    {0, 200, 100, 25, 10, 0, 0, 0}, {0, 0, 200, 25, 10, 0, 0, 0},
    {0, 100, 200, 25, 10, 0, 0, 0}, {0, 200, 200, 25, 10, 0, 0, 0},
    {0, 0, 300, 25, 10, 0, 0, 0},  // title logo tiles
    {0, 100, 300, 25, 10, 0, 0, 0}, {0, 200, 300, 25, 10, 0, 0, 0},
    {0, 0, 400, 25, 10, 0, 0, 0},   {0, 100, 400, 25, 10, 0, 0, 0},
    {0, 200, 400, 25, 10, 0, 0, 0}, {0, 300, 300, 25, 10, 0, 0, 0},  // large frame pieces
    {0, 400, 300, 25, 10, 0, 0, 0}, {0, 500, 300, 25, 10, 0, 0, 0},
    {0, 600, 300, 25, 10, 0, 0, 0}, {0, 300, 400, 25, 10, 0, 0, 0},
    {0, 400, 400, 25, 10, 0, 0, 0}, {0, 500, 400, 25, 10, 0, 0, 0},
    {0, 600, 400, 25, 10, 0, 0, 0}, {0, 600, 200, 25, 10, 0, 0, 0},  // glow
};

namespace {

// Slots from..149 become 0..149 - from; slots 0..from - 1 come round as the last ones.
void shift_slots(RINGWALLWORK* rwp, int from) {
    rwp->slot0 = (rwp->slot0 + from) % RING_SLOTS;
}

// One ring step more since the last row was loaded; every tenth step loads the next row,
// which has then already scrolled n steps.
void count_ring_step(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp,
                     int32_t steps, int n) {
    mwp->map_cont += steps;
    if (mwp->map_cont < 10) {
        return;
    }
    mwp->map_cont = 0;
    mwp->map_p += 1;
    if (mwp->map_p < 0 || mwp->map_p >= MAPDATA_ROWS || mdp[mwp->map_p].atb == ATB_END) {
        mwp->map_p = 0;
    }
    set_frontscr(rwp, &mdp[mwp->map_p], n);
}

uint32_t lap_event(TIMERWORK* tp, int32_t atb) {
    if (tp->cont_f == 0 && atb == ATB_START) {
        tp->lap_cont = 0;
        tp->cont_f = 1;
        return MSCR_START;
    }
    if (tp->cont_f != 0 && atb == ATB_GOAL) {
        uint32_t f = MSCR_GOAL;
        tp->cont_f = 0;
        tp->lap = tp->lap_cont;
        tp->c_lap = 15;
        if (tp->lap < tp->lap_best) {
            tp->lap_best = tp->lap;
            tp->c_best = tp->c_lap + 1;
            f |= MSCR_BEST;
        }
        return f;
    }
    return 0;
}

}  // namespace

void set_v_bmp(RINGWALLWORK* rwp) {
    for (int i = 0; i < V_BMP_COUNT; ++i) {
        rwp->v_bmp[i] = v_bmp_table[i];
    }
}

void set_frontscr(RINGWALLWORK* rwp, const RINGWALLMAPDATA* mp, int n) {
    if (n < 0 || n > 140) {
        return;
    }
    const int first = 140 - n;
    for (int s = first; s < first + 10; ++s) {
        RINGWALLCHIP* chip = ring_slot(rwp, s);
        const int32_t y = 10 * (s - first);
        chip->hring = mp->hring;
        chip->atb = mp->atb;
        for (int j = 0; j < 8; ++j) {
            const int32_t t = mp->hface[j];
            if (t < 0 || t >= V_BMP_COUNT) {
                continue;  // -1: this side keeps its textures
            }
            const FACEBMP& r = rwp->v_bmp[t];
            for (int k = 0; k < 4; ++k) {
                FACEBMP& b = chip->fbmp[4 * j + k];
                b.h = r.h;
                b.px = r.px + 25 * k;
                b.py = r.py + y;
                b.wide = r.wide;
                b.hight = r.hight;
                b.f_h = r.f_h;
            }
        }
    }
}

void init_scr(RINGWALLMAPWORK* mwp) {
    mwp->map_p = 0;
    mwp->map_cont = 0;
}

uint32_t move_scr(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp,
                  PLAYERWORK* pp, TIMERWORK* tp) {
    // The lap scan looks back one slot per crossing and slot 0 is the last one there, so
    // at most 20 crossings are taken in one frame; a real frame crosses a handful.
    constexpr int max_crossings = 20;
    int i = 20;
    while (i - 20 < max_crossings && move_scr_s(rwp, mwp, mdp, pp, i) == 1) {
        i += 1;
    }
    const int K = i - 20;
    if (K == 0) {
        return 0;
    }
    shift_slots(rwp, K);
    for (int k = K; k >= 1; --k) {
        count_ring_step(rwp, mwp, mdp, 1, k - 1);
    }
    uint32_t f = 0;
    for (int h = 20; h >= 20 - K; --h) {
        f |= lap_event(tp, ring_slot(rwp, h)->atb);
    }
    return f;
}

int16_t move_scr_s(RINGWALLWORK* rwp, RINGWALLMAPWORK* /*mwp*/, const RINGWALLMAPDATA* /*mdp*/,
                   PLAYERWORK* pp, int i) {
    const RINGWALLDATA* cr = &rwp->ringwallsel[ring_slot(rwp, i)->hring];
    const RINGWALLDATA* nr = &rwp->ringwallsel[ring_slot(rwp, i + 1)->hring];
    P3D p = pp->dis;
    minus_p3d(&p, &cr->f_dir);
    if (s_mul(&p, &cr->f_dir) <= 0.0) {
        return 0;
    }
    P3D r;
    mul_g(&r, &cr->fb_roll, &p);
    P3D roll = pp->roll;
    mul_g(&pp->roll, &cr->fb_roll, &roll);
    plus_p3d(&pp->roll, &nr->roll);
    mul_g(&pp->dis, &nr->bb_roll, &r);
    plus_p3d(&pp->dis, &nr->b_dir);
    return 1;
}

void prepare_run(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp) {
    rwp->slot0 = 0;
    for (RINGWALLCHIP& chip : rwp->rwchip) {
        chip.hring = 0;
        for (FACEBMP& b : chip.fbmp) {
            b.h = 0;
            b.px = 0;
            b.py = 0;
            b.wide = 10;
            b.hight = 10;
        }
    }
    for (int n = 0; n < 12; ++n) {
        set_frontscr(rwp, &mdp[0], 0);
        shift_slots(rwp, 10);
    }
    set_frontscr(rwp, &mdp[0], 0);
    init_scr(mwp);
}

void demo_scroll(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp) {
    shift_slots(rwp, 2);
    count_ring_step(rwp, mwp, mdp, 2, 0);
}

void scroll_one_ring(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp) {
    shift_slots(rwp, 1);
    count_ring_step(rwp, mwp, mdp, 1, 0);
}
