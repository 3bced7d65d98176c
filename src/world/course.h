// The course table, the texture table and the scrolling of the ring slots.
#pragma once

#include <cstdint>

#include "race/player.h"
#include "race/timer.h"
#include "world/ringwall.h"

constexpr int32_t ATB_NONE = 0;
constexpr int32_t ATB_END = 1;
constexpr int32_t ATB_START = 2;
constexpr int32_t ATB_GOAL = 3;

constexpr uint32_t MSCR_BEST = 1;
constexpr uint32_t MSCR_START = 2;
constexpr uint32_t MSCR_GOAL = 4;

constexpr int MAPDATA_ROWS = 411;

// One course row: ten rings of one bend shape, and the textures of the octagon's sides.
struct RINGWALLMAPDATA {
    int32_t hring;
    int32_t atb;
    int32_t hface[32];  // index into v_bmp, or -1: leave that side; only 0..7 are read
};

// The course read position.
struct RINGWALLMAPWORK {
    int32_t map_p;     // course row loaded most recently
    int32_t map_cont;  // ring steps scrolled since, 0..9
};

extern const RINGWALLMAPDATA mapdata[MAPDATA_ROWS];
extern const FACEBMP v_bmp_table[V_BMP_COUNT];

// Fills the texture table of the tunnel work area (window creation).
void set_v_bmp(RINGWALLWORK* rwp);
void set_frontscr(RINGWALLWORK* rwp, const RINGWALLMAPDATA* mp, int n);
void init_scr(RINGWALLMAPWORK* mwp);
uint32_t move_scr(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp,
                  PLAYERWORK* pp, TIMERWORK* tp);
int16_t move_scr_s(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp,
                   PLAYERWORK* pp, int i);

// Prepares a run: clears the slots, fills them from course row 0, init_scr.
void prepare_run(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp);
// The demo's scroll by two rings per frame, without a craft and without lap events.
void demo_scroll(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp);
// The same by one ring: the slots move on, and every tenth step loads the next row.
void scroll_one_ring(RINGWALLWORK* rwp, RINGWALLMAPWORK* mwp, const RINGWALLMAPDATA* mdp);
