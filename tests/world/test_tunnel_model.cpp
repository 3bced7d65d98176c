// The quads the tunnel hands to its fills against a plain model of its tests, written one
// corner at a time with mul_g, plus_p3d, chek_face and toshi, over every slot of many
// frames: the demo's course positions seen from several cameras. The tunnel does its
// arithmetic differently (two corners in the lanes of a vector, faces of a slot together);
// every quad, every corner and the order must come out the same.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "world/course.h"
#include "world/tunnel.h"
#include "world_support.h"

namespace {

constexpr double DISTANCE = 150.0;

// Where the lanes fall back to toshi: corners at depth 0 of quads that were filled, and
// corners whose projection lies outside the 32-bit range.
struct Seen {
    int depth_zero = 0;
    int out_of_range = 0;
};

P3D view(const GYOURETU& g, const P3D& t, const P3D& p) {
    P3D v;
    mul_g(&v, &g, &p);
    return *plus_p3d(&v, &t);
}

bool beyond_32_bits(const P3D& v) {
    if (v.z == 0.0) {
        return false;
    }
    const double x = DISTANCE * v.x / v.z + 0.5;
    const double y = DISTANCE * v.y / v.z + 0.5;
    return !(std::fabs(x) < 2147483647.0 && std::fabs(y) < 2147483647.0);
}

// One face: facing test on m1, then each corner in the order m1, m2, s1, s2: depth test
// and projection; guard band; then the fill, unless the quad has no width along its sweep
// (the fill would draw nothing), and only if a corner lies in the visible window.
void model_face(const GYOURETU& g, const P3D& t, const FACE3D& face, const FACEBMP& b,
                int wide_factor, std::vector<TunnelQuad>* out, Seen* seen) {
    P3D n;
    mul_g(&n, &g, &face.h);
    const P3D m1 = view(g, t, face.m1);
    if (chek_face(&m1, &n) == 0) {
        return;
    }
    P2D q[4];
    int depth_zero = 0;
    const P3D* corners[4] = {&face.m1, &face.m2, &face.s1, &face.s2};
    for (int k = 0; k < 4; ++k) {
        const P3D v = view(g, t, *corners[k]);
        if (v.z < 0.0) {
            return;
        }
        depth_zero += v.z == 0.0 ? 1 : 0;
        seen->out_of_range += beyond_32_bits(v) ? 1 : 0;
        toshi(&q[k], DISTANCE, &v);
    }
    for (const P2D& c : q) {
        if (c.x <= -260 || c.x >= 260 || c.y <= -220 || c.y >= 220) {
            return;
        }
    }
    if (q[0].x == q[1].x && q[0].y == q[1].y && q[2].x == q[3].x && q[2].y == q[3].y) {
        return;
    }
    for (const P2D& c : q) {
        if (c.x >= -160 && c.x <= 160 && c.y >= -120 && c.y <= 120) {
            out->push_back({q[0].x + 260, q[0].y + 220, q[1].x + 260, q[1].y + 220, q[2].x + 260,
                            q[2].y + 220, q[3].x + 260, q[3].y + 220, b.px, b.py,
                            wide_factor * b.wide, b.hight, b.f_h == 0});
            seen->depth_zero += depth_zero;
            return;
        }
    }
}

std::vector<TunnelQuad> model_tunnel(const RINGWALLWORK& rw, const PLAYERWORK& pw, Seen* seen) {
    std::vector<TunnelQuad> out;
    GYOURETU f;
    set_roll_g(&f, &pw.roll);
    for (int i = 139; i >= 20; --i) {
        const RINGWALLCHIP& chip = *ring_slot(&rw, i);
        const bool coarse = i >= 31;
        const RINGWALLDATA& shape =
            coarse ? rw.ringwallsel2[chip.hring] : rw.ringwallsel[chip.hring];
        GYOURETU g;
        mtrix_g(&g, &f, &chip.roll);
        P3D rel = chip.dir;
        P3D t;
        mul_g(&t, &f, minus_p3d(&rel, &pw.dis));
        for (int j = 0; j < RING_FACES; j += coarse ? 4 : 1) {
            model_face(g, t, shape.face[j], chip.fbmp[j], coarse ? 4 : 1, &out, seen);
        }
    }
    return out;
}

struct Camera {
    P3D dis;
    P3D roll;
};

// Slot 21's detailed back corners lie 9.5 ahead of slot 20's centre in a straight stretch,
// slot 31's coarse ones 210 ahead: a camera there sees them at depth 0 (10 units from the
// right wall, it sees that wall's quads filled with two corners at the centre), a camera
// just short of there sees them so close that their projection leaves the 32-bit range.
const double TINY = std::ldexp(1.0, -40);
const Camera CAMERAS[] = {
    {{0, 0, 0}, {0, 0, 0}},             // as a run starts
    {{30, -45, 3}, {12, -7, 25}},       // off the axis, turned
    {{-85, 60, -8}, {-30, 20, 170}},    // near the wall, upside down
    {{0, 0, 9}, {40, 0, 0}},            // pitched up
    {{5, -90, -9}, {-40, 3, -60}},      // at the floor, pitched down
    {{0, 0, 9.5}, {0, 0, 0}},           // depth 0
    {{90, 0, 9.5}, {0, 0, 0}},          // depth 0 in filled quads
    {{0, 0, 210}, {0, 0, 0}},           // depth 0 of coarse corners
    {{0, 0, 9.5 - TINY}, {0, 0, 0}},    // beyond the 32-bit range
    {{40, 10, 210 - TINY}, {0, 0, 0}},  // beyond it in coarse corners
};

TEST(TunnelModel, EveryQuadOfEverySlotMatchesThePlainModel) {
    auto rwp = world_test::built_ringwall();
    RINGWALLMAPWORK mw = {};
    prepare_run(rwp.get(), &mw, mapdata);
    Seen seen;
    int quads = 0;
    // The demo moves two rings a frame: 2,050 frames are a lap of the course.
    for (int frame = 0; frame <= 2100; ++frame) {
        demo_scroll(rwp.get(), &mw, mapdata);
        if (frame % 15 != 0) {
            continue;
        }
        set_tunnel(rwp.get());
        for (const Camera& c : CAMERAS) {
            PLAYERWORK pw = {};
            pw.dis = c.dis;
            pw.roll = c.roll;
            std::vector<TunnelQuad> got;
            list_tunnel_quads(rwp.get(), &pw, &got);
            const std::vector<TunnelQuad> want = model_tunnel(*rwp, pw, &seen);
            ASSERT_EQ(got.size(), want.size()) << "demo frame " << frame;
            for (size_t k = 0; k < got.size(); ++k) {
                ASSERT_EQ(got[k], want[k]) << "demo frame " << frame << ", quad " << k;
            }
            quads += static_cast<int>(got.size());
        }
    }
    EXPECT_GT(quads, 100000);
    EXPECT_GT(seen.depth_zero, 0);
    EXPECT_GT(seen.out_of_range, 0);
}

}  // namespace
