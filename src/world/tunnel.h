// Drawing the visible tunnel back to front from the craft's camera.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"
#include "race/player.h"
#include "world/ringwall.h"

constexpr double TUNNEL_SCREEN_DISTANCE = 150.0;

// Only the view of the work bitmap (graphics/frame.h) is drawn exactly;
// what the fills leave in the guard band around it is undefined.
void print_tunnel(WGBITMAP* wgp, const RINGWALLWORK* rwp, const PLAYERWORK* pp);
int16_t print_face(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                   const WGBITMAP* pbmp, int px, int py, int wide, int hight);
int16_t print_face_h(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                     const WGBITMAP* pbmp, int px, int py, int wide, int hight);
