// The tunnel work area: the pre-built ring shapes and the ring slots of the visible tunnel.
//
// A ring is a wedge 20 units long with an octagonal cross-section about 200 units across.
// Slot 20 is the ring the craft is in; slots 21..139 lie ahead and are drawn, 10..19 lie
// behind and are placed only, 140..149 are where new course rows enter, 0..9 are passed.
// The slots turn round their array: scrolling moves the first slot on instead of the
// records, and the slots passed come round as 140..149.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"
#include "math/vec3d.h"

constexpr int RING_SLOTS = 150;
constexpr int RING_FACES = 32;
constexpr int RING_SHAPES = 5;
constexpr int V_BMP_COUNT = 36;

// One wall quad in ring-local coordinates; 1 on the back cross-section, 2 on the front.
struct FACE3D {
    int32_t hbitmap;
    P3D m1, m2, s1, s2;
    P3D h;  // (m2 - m1) x (s1 - m1), pointing away from the tunnel axis
};

// One pre-built ring shape.
struct RINGWALLDATA {
    GYOURETU ff_roll;  // plus half the bend
    GYOURETU fb_roll;  // minus half the bend
    GYOURETU bf_roll;  // plus half the bend
    GYOURETU bb_roll;  // minus half the bend
    P3D roll;          // the bend, degrees about x, y, z
    P3D f_dir;         // ring centre to the centre of the front cross-section
    P3D b_dir;         // ring centre to the centre of the back cross-section
    FACE3D face[RING_FACES];
};

// One texture reference into the wall atlas.
struct FACEBMP {
    int32_t h, px, py, wide, hight, f_h, a, b;  // f_h non-zero: opaque
};

// One ring slot of the visible tunnel.
struct RINGWALLCHIP {
    int32_t hring;  // bend shape 0..4
    int32_t atb;    // course attribute
    int32_t b, c;
    double d, e, f;
    GYOURETU roll;  // orientation in slot 20's ring coordinates
    P3D dir;        // ring centre in slot 20's ring coordinates
    FACEBMP fbmp[RING_FACES];
};

// The atlas in cells of 25 x 10 texels, as the wall quads read them: a detailed face one
// cell and the first column of the next, a coarse face four cells side by side.
constexpr int ATLAS_CELL_WIDE = 25;
constexpr int ATLAS_CELL_HIGHT = 10;
constexpr int ATLAS_CELL_COLUMNS = 28;
constexpr int ATLAS_CELL_ROWS = 50;
// What a cell's texels hold of the key, index 0; 0 when they hold both or were not sorted.
constexpr uint8_t CELL_SOLID = 1;  // no texel is the key
constexpr uint8_t CELL_CLEAR = 2;  // every texel is the key

struct RINGWALLWORK {
    int16_t f, p, e;
    P3D org;
    RINGWALLDATA ringwallsel[RING_SHAPES];   // detailed, 32 faces
    RINGWALLDATA ringwallsel2[RING_SHAPES];  // coarse, faces 0, 4, ..., 28
    RINGWALLCHIP rwchip[RING_SLOTS];
    int32_t slot0;  // the element of rwchip that is slot 0
    FACEBMP v_bmp[V_BMP_COUNT];
    WGBITMAP tx_bmp;                                        // the wall atlas "map_tx", 700 x 500
    uint8_t tx_cells[ATLAS_CELL_ROWS][ATLAS_CELL_COLUMNS];  // CELL_SOLID, CELL_CLEAR or 0
};

// Cross-section tables.
extern const P2D rd2[8];
extern const P2D rd[32];
extern const P2D rds[32];
extern const P2D rd2s[8];
// The five bends: straight, up, down, left, right.
extern const P3D ringwallpara[RING_SHAPES];

// Slot i, 0..149.
inline RINGWALLCHIP* ring_slot(RINGWALLWORK* rwp, int i) {
    return &rwp->rwchip[(rwp->slot0 + i) % RING_SLOTS];
}
inline const RINGWALLCHIP* ring_slot(const RINGWALLWORK* rwp, int i) {
    return &rwp->rwchip[(rwp->slot0 + i) % RING_SLOTS];
}

void set_ringwall(RINGWALLWORK* rwp, const P3D* ringwallpara, int32_t k);
void set_tunnel(RINGWALLWORK* rwp);
