// Drawing the visible tunnel back to front from the craft's camera.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/frame.h"
#include "graphics/texmap.h"
#include "graphics/wgbitmap.h"
#include "race/player.h"
#include "world/ringwall.h"

constexpr double TUNNEL_SCREEN_DISTANCE = 150.0;

// Only the view of the work bitmap (graphics/frame.h) is drawn exactly;
// what the fills leave in the guard band around it is undefined.
constexpr KeptWindow TUNNEL_VIEW = {VIEW_X, VIEW_Y, VIEW_X + VIEW_W, VIEW_Y + VIEW_H};

void print_tunnel(WGBITMAP* wgp, const RINGWALLWORK* rwp, const PLAYERWORK* pp);
// Sorts the cells of the loaded atlas by what they hold of the key, so that print_tunnel
// leaves out the keyed quads that would draw nothing and fills the keyed quads without a
// key texel opaque. Until then, and for an atlas of another size, every cell counts as
// holding both.
void sort_atlas_cells(RINGWALLWORK* rwp);

// A wall quad as the tunnel hands it to a fill: the corners m1, m2, s1, s2 in work-bitmap
// pixels, the atlas rectangle, and whether index 0 is see-through (Q_TexMap_kept) or drawn
// (Q_TexMap_h_kept).
struct TunnelQuad {
    int32_t m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y;
    int32_t px, py, wide, hight;
    bool keyed;

    bool operator==(const TunnelQuad&) const = default;
};
// The quads print_tunnel fills, in its order, with the same tests on the same geometry
// (print_tunnel itself draws only into a work bitmap of 520 x 440 from an atlas of 700 x 500
// at least).
void list_tunnel_quads(const RINGWALLWORK* rwp, const PLAYERWORK* pp, std::vector<TunnelQuad>* out);
int16_t print_face(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                   const WGBITMAP* pbmp, int px, int py, int wide, int hight);
int16_t print_face_h(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                     const WGBITMAP* pbmp, int px, int py, int wide, int hight);
