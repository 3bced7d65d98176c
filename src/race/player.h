// The player's craft: it is the camera, flying in the frame of the ring it is in.
#pragma once

#include <cstdint>

#include "base/keyon.h"
#include "graphics/wgbitmap.h"
#include "math/vec3d.h"

struct TIMERWORK;

struct PLAYERWORK {
    WGBITMAP powb;      // speed bar "powerb", 300 x 16
    WGBITMAP backface;  // backdrop "back_face", 320 x 480
    int16_t f, e, p;
    P3D roll;          // degrees about x, y, z; roll.x is the pitch, -40..40
    P3D dis;           // position: the camera
    P3D v;             // displacement of the latest move
    double s_v;        // speed 0..100
    double s_r;        // pitch rate -8..8
    double backfacey;  // first backdrop row shown, 0 <= value < 240
    double th;         // shake phase, degrees
    double dth;        // shake phase step, 20
    double l;          // shake amplitude
};

void init_player(PLAYERWORK* pp);
// pk: the key table; the up key lowers the nose, the down key raises it, Space accelerates.
void move_player(PLAYERWORK* pp, const TIMERWORK* tp, const int16_t* pk);
int16_t chek_player(PLAYERWORK* pp);
void prn_powv(WGBITMAP* wgp, const PLAYERWORK* pp);
// Copies the backdrop's 320 x 240 from row backfacey into the view of the frame buffer.
void copy_backdrop(WGBITMAP* wgp, const PLAYERWORK* pp);
// Adds delta to a backdrop row and wraps it into 0..240.
void wrap_backfacey(double* backfacey, double delta);
