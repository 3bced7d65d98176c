// One wall quad: facing, depth, guard-band and visible-window tests, and the fill it uses.
#include <gtest/gtest.h>

#include "world/tunnel.h"
#include "world_support.h"

namespace {

// A quarter turn about z with exact entries, and a translation 150 units ahead: V(p) =
// G p + T. Faces are given in view space and turned back into ring-local coordinates, so a
// transposed matrix or a missing translation moves every corner.
const GYOURETU G = {0, -1, 0, 1, 0, 0, 0, 0, 1};
const P3D T = {0, 0, 150};

P3D local(const P3D& v) {
    return {v.y, -v.x, v.z - T.z};
}
P3D local_normal(const P3D& n) {
    return {n.y, -n.x, n.z};
}

// Corners at z = 150, where the projection at distance 150 keeps x and y (plus a half).
FACE3D view_face(P3D m1, P3D m2, P3D s1, P3D s2, P3D n) {
    return {0, local(m1), local(m2), local(s1), local(s2), local_normal(n)};
}

using world_test::Box;
using world_test::written;

class PrintFace : public ::testing::Test {
  protected:
    void SetUp() override {
        world_test::make_picture(&dst, 520, 440, 0);
        world_test::make_picture(&tex, 40, 20, 7);
    }
    WGBITMAP dst = {};
    WGBITMAP tex = {};
};

TEST_F(PrintFace, FacingDepthGuardBandAndWindowTests) {
    const P3D away = {0, 0, 1};
    struct Case {
        const char* what;
        P3D m1;
        P3D m2;
        P3D n;
        int16_t result;
        bool drawn;
    };
    const P3D far_m2 = {-200, 60, 150};
    const Case cases[] = {
        {"corner at x = -160 is inside the window", {-161, 0, 150}, far_m2, away, 1, true},
        {"all corners outside the window", {-162, 0, 150}, far_m2, away, 1, false},
        {"corner at x = -259 is inside the guard band", {-260, 0, 150}, far_m2, away, 1, false},
        {"corner at x = -260 is rejected", {-261, 0, 150}, far_m2, away, 0, false},
        {"corner at x = 160", {160, 0, 150}, far_m2, away, 1, true},
        {"corner at x = 161", {161, 0, 150}, far_m2, away, 1, false},
        {"corner at x = 260", {260, 0, 150}, far_m2, away, 0, false},
        {"corner at y = -120", {0, -121, 150}, far_m2, away, 1, true},
        {"corner at y = -121", {0, -122, 150}, far_m2, away, 1, false},
        {"corner at y = -220", {0, -221, 150}, far_m2, away, 0, false},
        {"corner at y = 120", {0, 120, 150}, far_m2, away, 1, true},
        {"corner at y = 219", {0, 219, 150}, far_m2, away, 1, false},
        {"corner at y = 220", {0, 220, 150}, far_m2, away, 0, false},
        {"a corner behind the eye", {-161, 0, 150}, {-200, 60, -1}, away, 0, false},
        {"a corner at depth 0 projects to the centre", {-161, 0, 150}, {-300, 0, 0}, away, 1, true},
        {"a corner beyond the 32-bit range is held at its edge",
         {-161, 0, 150},
         {4294967196.0, 0, 150},
         away,
         0,
         false},
        {"normal toward the eye", {-161, 0, 150}, far_m2, {0, 0, -1}, 0, false},
        {"normal square to the eye ray", {0, 0, 150}, far_m2, {1, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        world_test::make_picture(&dst, 520, 440, 0);
        const FACE3D f = view_face(c.m1, c.m2, {-230, -60, 150}, {-240, 60, 150}, c.n);
        EXPECT_EQ(print_face(&dst, &G, &T, &f, &tex, 0, 0, 10, 10), c.result) << c.what;
        EXPECT_EQ(written(&dst, 0).count > 0, c.drawn) << c.what;
    }
}

TEST_F(PrintFace, CornersAreMovedToTheWindowCentre) {
    const FACE3D f =
        view_face({-20, -20, 150}, {-20, 20, 150}, {20, -20, 150}, {20, 20, 150}, {0, 0, 1});
    ASSERT_EQ(print_face_h(&dst, &G, &T, &f, &tex, 0, 0, 10, 10), 1);
    // Projected corners (-19, -19) .. (20, 20), drawn at (241, 201) .. (280, 240); the fill
    // writes neither its first column nor its last row.
    const Box b = written(&dst, 0);
    EXPECT_EQ(b.x0, 242);
    EXPECT_EQ(b.x1, 280);
    EXPECT_EQ(b.y0, 201);
    EXPECT_EQ(b.y1, 239);
    EXPECT_EQ(b.count, 39 * 39);
}

TEST_F(PrintFace, ColourKeyedAndOpaqueFills) {
    world_test::make_picture(&tex, 40, 20, 0);
    const FACE3D f =
        view_face({-20, -20, 150}, {-20, 20, 150}, {20, -20, 150}, {20, 20, 150}, {0, 0, 1});
    world_test::make_picture(&dst, 520, 440, 5);
    EXPECT_EQ(print_face(&dst, &G, &T, &f, &tex, 0, 0, 10, 10), 1);
    EXPECT_EQ(written(&dst, 5).count, 0);
    EXPECT_EQ(print_face_h(&dst, &G, &T, &f, &tex, 0, 0, 10, 10), 1);
    EXPECT_EQ(written(&dst, 5).count, 39 * 39);
}

}  // namespace
