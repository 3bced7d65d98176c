#include "world/tunnel.h"

#include <algorithm>
#include <limits>

#include "graphics/frame.h"
#include "graphics/texmap.h"

namespace {

// Where the quads that pass the tests go: to the fills, or into a list.
struct ToFills {
    WGBITMAP* wgp;
    const WGBITMAP* atlas;
    void operator()(const TunnelQuad& q) const {
        const auto fill = q.keyed ? Q_TexMap_kept : Q_TexMap_h_kept;
        fill(wgp, TUNNEL_VIEW, q.m1x, q.m1y, q.m2x, q.m2y, q.s1x, q.s1y, q.s2x, q.s2y, atlas, q.px,
             q.py, q.wide, q.hight);
    }
};

struct ToList {
    std::vector<TunnelQuad>* out;
    void operator()(const TunnelQuad& q) const { out->push_back(q); }
};

// G p, the products and sums of mul_g in their order, here where the compiler can keep
// them in registers.
inline P3D turn(const GYOURETU& g, const P3D& p) {
    return {g.a * p.x + g.b * p.y + g.c * p.z, g.d * p.x + g.e * p.y + g.f * p.z,
            g.g * p.x + g.h * p.y + g.i * p.z};
}

// The facing test of chek_face: the eye-to-corner vector against the normal.
inline bool faces_eye(const P3D& p, const P3D& n) {
    return p.x * n.x + p.y * n.y + p.z * n.z > 0.0;
}

// Quads are filled without clipping, so every corner must lie strictly inside the
// 100-pixel guard band around the visible window.
bool in_guard_band(const P2D& q) {
    return q.x > -CENTRE_X && q.x < CENTRE_X && q.y > -CENTRE_Y && q.y < CENTRE_Y;
}

constexpr int ATLAS_WIDE = ATLAS_CELL_COLUMNS * ATLAS_CELL_WIDE;
constexpr int ATLAS_HIGHT = ATLAS_CELL_ROWS * ATLAS_CELL_HIGHT;

// The texels a quad reading the cell can read: its rows, its columns and the next one, the
// last column of the atlas standing in for the one past its right edge.
uint8_t cell_kind(const WGBITMAP* atlas, int row, int column) {
    const int x0 = column * ATLAS_CELL_WIDE;
    const int x1 = std::min(x0 + ATLAS_CELL_WIDE, ATLAS_WIDE - 1);
    bool key = false;
    bool other = false;
    for (int y = row * ATLAS_CELL_HIGHT; y < (row + 1) * ATLAS_CELL_HIGHT; ++y) {
        const uint8_t* t = pixel_address(atlas, 0, y).p;
        for (int x = x0; x <= x1; ++x) {
            key |= t[x] == 0;
            other |= t[x] != 0;
        }
    }
    return key == other ? 0 : key ? CELL_CLEAR : CELL_SOLID;
}

// A face's source rectangle as cells: `cells` of them side by side from the one at (px,
// py), all SOLID or all CLEAR, else 0. A rectangle off the cell grid holds both.
uint8_t face_cells(const RINGWALLWORK* rwp, const FACEBMP& b, int cells) {
    if (b.px < 0 || b.py < 0 || b.px % ATLAS_CELL_WIDE != 0 || b.py % ATLAS_CELL_HIGHT != 0 ||
        b.wide != ATLAS_CELL_WIDE || b.hight != ATLAS_CELL_HIGHT) {
        return 0;
    }
    const int row = b.py / ATLAS_CELL_HIGHT;
    const int column = b.px / ATLAS_CELL_WIDE;
    if (row >= ATLAS_CELL_ROWS || column + cells > ATLAS_CELL_COLUMNS) {
        return 0;
    }
    uint8_t kind = CELL_SOLID | CELL_CLEAR;
    for (int c = column; c < column + cells; ++c) {
        kind &= rwp->tx_cells[row][c];
    }
    return kind;
}

bool in_visible_window(const P2D& q) {
    return q.x >= -VIEW_W / 2 && q.x <= VIEW_W / 2 && q.y >= -VIEW_H / 2 && q.y <= VIEW_H / 2;
}

bool same_point(const P2D& a, const P2D& b) {
    return a.x == b.x && a.y == b.y;
}

// Two corners side by side, one in each lane of a vector: the compiler does the arithmetic
// of both in one instruction where the machine can, and each lane rounds exactly as the
// same expression on one corner would.
using Lanes = double __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(8)));

struct CornerPair {
    Lanes x, y, z;
};

// A slot's transform into view space, G and then T, with every entry in both lanes: made
// once for all the faces of the slot, not spread into the lanes again for every corner pair.
struct ViewTransform {
    const GYOURETU* g;  // for the facing test's normal
    Lanes a, b, c, d, e, f, gg, h, i;
    Lanes tx, ty, tz;
};

ViewTransform view_transform(const GYOURETU& g, const P3D& t) {
    const auto both = [](double x) { return Lanes{x, x}; };
    return {&g,        both(g.a), both(g.b), both(g.c), both(g.d), both(g.e), both(g.f),
            both(g.g), both(g.h), both(g.i), both(t.x), both(t.y), both(t.z)};
}

// Two ring-local corners into view space: G p + T, as mul_g and then plus_p3d.
inline CornerPair to_view(const ViewTransform& v, const P3D& p, const P3D& q) {
    const Lanes x = {p.x, q.x};
    const Lanes y = {p.y, q.y};
    const Lanes z = {p.z, q.z};
    return {v.a * x + v.b * y + v.c * z + v.tx, v.d * x + v.e * y + v.f * z + v.ty,
            v.gg * x + v.h * y + v.i * z + v.tz};
}

P3D corner(const CornerPair& v, int k) {
    return {v.x[k], v.y[k], v.z[k]};
}

// toshi on both corners. The conversion of both lanes at once is exact while every value
// lies inside the 32-bit range and no depth is 0; otherwise each corner goes through toshi.
inline void project(const CornerPair& v, P2D* a, P2D* b) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    const Lanes x = TUNNEL_SCREEN_DISTANCE * v.x / v.z + 0.5;
    const Lanes y = TUNNEL_SCREEN_DISTANCE * v.y / v.z + 0.5;
    const auto ok = (v.z != 0.0) & (x > lo) & (x < hi) & (y > lo) & (y < hi);
    if (ok[0] != 0 && ok[1] != 0) {
        const IntLanes xs = __builtin_convertvector(x, IntLanes);
        const IntLanes ys = __builtin_convertvector(y, IntLanes);
        *a = {xs[0], ys[0]};
        *b = {xs[1], ys[1]};
        return;
    }
    const P3D pa = corner(v, 0);
    const P3D pb = corner(v, 1);
    toshi(a, TUNNEL_SCREEN_DISTANCE, &pa);
    toshi(b, TUNNEL_SCREEN_DISTANCE, &pb);
}

// Forced inline into the slot's loop over its faces: a frame tests a thousand faces, and a
// call for each costs more than the extra code.
template <typename Quads>
[[gnu::always_inline]] inline int16_t draw_face(const Quads& quads, const ViewTransform& v,
                                                const FACE3D* pface, bool keyed, int px, int py,
                                                int wide, int hight) {
    const CornerPair m = to_view(v, pface->m1, pface->m2);
    if (!faces_eye(corner(m, 0), turn(*v.g, pface->h))) {
        return 0;
    }
    // Every corner must lie in front of the eye and project into the guard band. The tests
    // give the same answer in any order: all four corners go to view space and then are
    // projected together, two at a time.
    const CornerPair s = to_view(v, pface->s1, pface->s2);
    if (m.z[0] < 0.0 || m.z[1] < 0.0 || s.z[0] < 0.0 || s.z[1] < 0.0) {
        return 0;  // nothing is clipped: a corner behind the eye drops the quad
    }
    P2D q[4];
    project(m, &q[0], &q[1]);
    project(s, &q[2], &q[3]);
    if (!in_guard_band(q[0]) || !in_guard_band(q[1]) || !in_guard_band(q[2]) ||
        !in_guard_band(q[3])) {
        return 0;
    }
    // A far quad often projects to no width along its sweep: the fill would draw nothing.
    if (same_point(q[0], q[1]) && same_point(q[2], q[3])) {
        return 1;
    }
    // A quad whose four corners all lie outside the window is not drawn, even where it
    // crosses the window.
    for (const P2D& c : q) {
        if (in_visible_window(c)) {
            quads(TunnelQuad{q[0].x + CENTRE_X, q[0].y + CENTRE_Y, q[1].x + CENTRE_X,
                             q[1].y + CENTRE_Y, q[2].x + CENTRE_X, q[2].y + CENTRE_Y,
                             q[3].x + CENTRE_X, q[3].y + CENTRE_Y, px, py, wide, hight, keyed});
            break;
        }
    }
    return 1;
}

template <typename Quads>
void draw_slot(const Quads& quads, const RINGWALLWORK* rwp, const GYOURETU* f, const P3D* eye,
               const RINGWALLCHIP* chip, const RINGWALLDATA* shape, int face_step,
               int wide_factor) {
    GYOURETU g;
    P3D t;
    P3D rel = chip->dir;
    mtrix_g(&g, f, &chip->roll);
    mul_g(&t, f, minus_p3d(&rel, eye));
    const ViewTransform v = view_transform(g, t);
    for (int j = 0; j < RING_FACES; j += face_step) {
        const FACEBMP& b = chip->fbmp[j];
        const uint8_t cells = face_cells(rwp, b, wide_factor);
        // Bitwise, not short-circuit: one branch a face, not three that follow the atlas.
        const bool see_through = b.f_h == 0;
        if (see_through & (cells == CELL_CLEAR)) {
            continue;  // a see-through face: its fill would draw nothing
        }
        const bool keyed = see_through & (cells != CELL_SOLID);
        draw_face(quads, v, &shape->face[j], keyed, b.px, b.py, wide_factor * b.wide, b.hight);
    }
}

template <typename Quads>
void draw_tunnel(const Quads& quads, const RINGWALLWORK* rwp, const PLAYERWORK* pp) {
    GYOURETU f;
    set_roll_g(&f, &pp->roll);
    // Far rings: the coarse octagon, four texture cells side by side per face.
    for (int i = 139; i >= 31; --i) {
        const RINGWALLCHIP* chip = ring_slot(rwp, i);
        draw_slot(quads, rwp, &f, &pp->dis, chip, &rwp->ringwallsel2[chip->hring], 4, 4);
    }
    for (int i = 30; i >= 20; --i) {
        const RINGWALLCHIP* chip = ring_slot(rwp, i);
        draw_slot(quads, rwp, &f, &pp->dis, chip, &rwp->ringwallsel[chip->hring], 1, 1);
    }
}

}  // namespace

void print_tunnel(WGBITMAP* wgp, const RINGWALLWORK* rwp, const PLAYERWORK* pp) {
    // The fills clip nothing: the work bitmap must hold the guard band and the atlas every
    // cell.
    if (!big_enough(wgp, FRAME_W, FRAME_H) || !big_enough(&rwp->tx_bmp, ATLAS_WIDE, ATLAS_HIGHT)) {
        return;
    }
    draw_tunnel(ToFills{wgp, &rwp->tx_bmp}, rwp, pp);
}

void sort_atlas_cells(RINGWALLWORK* rwp) {
    const WGBITMAP* atlas = &rwp->tx_bmp;
    const bool sized = atlas->psb != nullptr && atlas->InfoHeader.biWidth == ATLAS_WIDE &&
                       picture_height(atlas) == ATLAS_HIGHT;
    for (int row = 0; row < ATLAS_CELL_ROWS; ++row) {
        for (int column = 0; column < ATLAS_CELL_COLUMNS; ++column) {
            rwp->tx_cells[row][column] = sized ? cell_kind(atlas, row, column) : 0;
        }
    }
}

void list_tunnel_quads(const RINGWALLWORK* rwp, const PLAYERWORK* pp,
                       std::vector<TunnelQuad>* out) {
    draw_tunnel(ToList{out}, rwp, pp);
}

int16_t print_face(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                   const WGBITMAP* pbmp, int px, int py, int wide, int hight) {
    return draw_face(ToFills{wgp, pbmp}, view_transform(*gp, *pdis), pface, true, px, py, wide,
                     hight);
}

int16_t print_face_h(WGBITMAP* wgp, const GYOURETU* gp, const P3D* pdis, const FACE3D* pface,
                     const WGBITMAP* pbmp, int px, int py, int wide, int hight) {
    return draw_face(ToFills{wgp, pbmp}, view_transform(*gp, *pdis), pface, false, px, py, wide,
                     hight);
}
