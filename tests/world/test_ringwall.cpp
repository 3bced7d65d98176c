// The pre-built ring shapes and the placing of the ring slots.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "world/ringwall.h"
#include "world_support.h"

namespace {

// With the default eps of 0 the values must be equal, though 0.0 and -0.0 still match.
void expect_p3d(const P3D& got, double x, double y, double z, double eps = 0.0) {
    EXPECT_NEAR(got.x, x, eps);
    EXPECT_NEAR(got.y, y, eps);
    EXPECT_NEAR(got.z, z, eps);
}

void expect_identity(const GYOURETU& g, double eps) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double got[9] = {g.a, g.b, g.c, g.d, g.e, g.f, g.g, g.h, g.i};
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(got[k], id[k], eps) << k;
    }
}

// Gives -1, 0 or 1, so an edge with no change along an axis gets no push there.
int sign(int v) {
    return (v > 0) - (v < 0);
}

// Both sides are multiplied by 4 so that no division can round. On the edge from (-40, -100) to
// (-100, -40), point 1 is (-55, -85), and -55 * 4 = -160 - 60.
TEST(CrossSection, RdCutsEveryOctagonEdgeIntoFour) {
    for (int k = 0; k < 8; ++k) {
        const P2D a = rd2[k];
        const P2D b = rd2[(k + 1) % 8];
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(rd[4 * k + j].x * 4, a.x * 4 + j * (b.x - a.x)) << 4 * k + j;
            EXPECT_EQ(rd[4 * k + j].y * 4, a.y * 4 + j * (b.y - a.y)) << 4 * k + j;
        }
    }
}

// Each point goes on two units in the direction in which it was reached from the one before, on
// each axis that changes. Point 1 of rd moves from (-55, -85) to (-57, -83).
TEST(CrossSection, PushedTablesMoveTwoUnitsAlongTheArrivingEdge) {
    struct Table {
        const P2D* base;
        const P2D* pushed;
        int n;
    };
    for (const Table& t : {Table{rd, rds, 32}, Table{rd2, rd2s, 8}}) {
        for (int i = 0; i < t.n; ++i) {
            const P2D cur = t.base[i];
            // Adding n before the modulo makes point 0 follow the last one, as the outline is
            // closed.
            const P2D prev = t.base[(i + t.n - 1) % t.n];
            EXPECT_EQ(t.pushed[i].x, cur.x + 2 * sign(cur.x - prev.x)) << i;
            EXPECT_EQ(t.pushed[i].y, cur.y + 2 * sign(cur.y - prev.y)) << i;
        }
    }
}

class RingShapes : public ::testing::Test {
  protected:
    std::unique_ptr<RINGWALLWORK> rwp = world_test::built_ringwall();
};

// The face ends at a pushed point, two units past where the next one begins. It is 21 deep while
// rings lie 20 apart, so neighbours overlap in that direction too.
TEST_F(RingShapes, StraightDetailedFaceZero) {
    const FACE3D& f = rwp->ringwallsel[0].face[0];
    expect_p3d(f.m1, -40, -100, -10.5);
    expect_p3d(f.m2, -40, -100, 10.5);
    expect_p3d(f.s1, -57, -83, -10.5);
    expect_p3d(f.s2, -57, -83, 10.5);
    // The normal is not scaled to length 1: the edges are (-17, 17, 0) and (0, 0, 21), and 17 * 21
    // = 357.
    expect_p3d(f.h, -357, -357, 0);
}

// A coarse face spans a whole octagon edge, so only every fourth entry is filled and the others
// stay zero. Its depth is 20, without the extra half unit at each end.
TEST_F(RingShapes, StraightCoarseFaces) {
    const RINGWALLDATA& c = rwp->ringwallsel2[0];
    expect_p3d(c.face[0].m1, -40, -100, -10);
    expect_p3d(c.face[0].s2, -102, -38, 10);
    const FACE3D zero = {};
    for (int i = 0; i < RING_FACES; ++i) {
        if (i % 4 != 0) {
            EXPECT_EQ(std::memcmp(&c.face[i], &zero, sizeof zero), 0) << i;
        }
    }
}

TEST_F(RingShapes, BothLevelsShareTheTenUnitEndVectors) {
    for (int k = 0; k < RING_SHAPES; ++k) {
        const RINGWALLDATA& fine = rwp->ringwallsel[k];
        const RINGWALLDATA& coarse = rwp->ringwallsel2[k];
        EXPECT_EQ(std::memcmp(&fine.f_dir, &coarse.f_dir, sizeof(P3D)), 0) << k;
        EXPECT_EQ(std::memcmp(&fine.b_dir, &coarse.b_dir, sizeof(P3D)), 0) << k;
        // Ten units from the middle to each end give the spacing of 20 between neighbouring slots.
        EXPECT_NEAR(std::sqrt(s_mul(&fine.f_dir, &fine.f_dir)), 10.0, 1e-12) << k;
        EXPECT_EQ(std::memcmp(&fine.ff_roll, &coarse.ff_roll, sizeof(GYOURETU)), 0) << k;
        EXPECT_EQ(std::memcmp(&fine.ff_roll, &fine.bf_roll, sizeof(GYOURETU)), 0) << k;
        EXPECT_EQ(std::memcmp(&fine.fb_roll, &fine.bb_roll, sizeof(GYOURETU)), 0) << k;
        EXPECT_EQ(std::memcmp(&fine.roll, &ringwallpara[k], sizeof(P3D)), 0) << k;
    }
}

TEST_F(RingShapes, NormalsPointAwayFromTheAxis) {
    for (int k = 0; k < RING_SHAPES; ++k) {
        for (int i = 0; i < RING_FACES; ++i) {
            const FACE3D& f = rwp->ringwallsel[k].face[i];
            // Dropping z leaves the direction from the tunnel axis out to the face, so a positive
            // product means the normal points outward.
            const P3D out = {f.m1.x, f.m1.y, 0.0};
            EXPECT_GT(s_mul(&f.h, &out), 0.0) << k << " " << i;
            // The coarse entries in between are zero and would fail a strict comparison.
            if (i % 4 == 0) {
                const FACE3D& g = rwp->ringwallsel2[k].face[i];
                const P3D gout = {g.m1.x, g.m1.y, 0.0};
                EXPECT_GT(s_mul(&g.h, &gout), 0.0) << k << " " << i;
            }
        }
    }
}

// Half of the 0.3 degree bend lies at each end, so both end vectors dip by 10 * sin(0.15 degrees),
// about 0.026.
TEST_F(RingShapes, UpBendTurnsTheFrontEndTowardMinusY) {
    const RINGWALLDATA& up = rwp->ringwallsel[1];
    const double s = std::sin(static_cast<double>(0.15L / 180.0L * PI_MATRIX));
    EXPECT_NEAR(up.f_dir.y, -10.0 * s, 1e-12);
    EXPECT_NEAR(up.b_dir.y, -10.0 * s, 1e-12);
}

class PlacedSlots : public RingShapes {
  protected:
    void SetUp() override {
        // Slots the placing must not touch carry a pattern; slot 0 is not the array's first
        // element, so that the slots placed wrap round the array.
        std::memset(static_cast<void*>(rwp->rwchip), 0x5a, sizeof rwp->rwchip);
        for (RINGWALLCHIP& chip : rwp->rwchip) {
            // The placing uses hring to pick a shape, so it needs a real index in place of the
            // pattern.
            chip.hring = 0;
        }
        rwp->slot0 = 77;
        // The chips are all alike at this point, so this one copy can stand for any slot left
        // untouched.
        std::memcpy(static_cast<void*>(&before), ring_slot(rwp.get(), 0), sizeof before);
    }
    RINGWALLCHIP before = {};
};

// Slot 20 is the origin, so slot 10 lies at -200 and slot 139 at 2380. Slots 9 and 140 are the
// first ones outside the range that is placed.
TEST_F(PlacedSlots, StraightTunnelSlotsLieTwentyUnitsApart) {
    set_tunnel(rwp.get());
    for (int h = 10; h < 140; ++h) {
        expect_identity(ring_slot(rwp.get(), h)->roll, 0.0);
        expect_p3d(ring_slot(rwp.get(), h)->dir, 0, 0, 20.0 * (h - 20));
    }
    for (int h : {0, 9, 140, 149}) {
        EXPECT_EQ(std::memcmp(ring_slot(rwp.get(), h), &before, sizeof before), 0) << h;
    }
}

// Slot 21 is turned by half its bend and its front end adds the other half, so slot 22 lies along
// the full 0.3 degrees. The back end cancels the half turn, which keeps slot 21 itself straight
// ahead at 20.
TEST_F(PlacedSlots, LoneBentSlotTurnsTheTunnelAheadUpward) {
    ring_slot(rwp.get(), 21)->hring = 1;
    set_tunnel(rwp.get());
    const double half = static_cast<double>(0.15L / 180.0L * PI_MATRIX);
    const double full = static_cast<double>(0.3L / 180.0L * PI_MATRIX);

    expect_p3d(ring_slot(rwp.get(), 21)->dir, 0, 0, 20, 1e-12);
    const GYOURETU& r21 = ring_slot(rwp.get(), 21)->roll;
    EXPECT_NEAR(r21.e, std::cos(half), 1e-12);
    EXPECT_NEAR(r21.h, std::sin(half), 1e-12);
    EXPECT_NEAR(r21.f, -std::sin(half), 1e-12);

    expect_p3d(ring_slot(rwp.get(), 22)->dir, 0, -20.0 * std::sin(full),
               20.0 + 20.0 * std::cos(full), 1e-9);
    // A plain number beside the formula: 20 * sin(0.3 degrees) is about 0.105.
    EXPECT_NEAR(ring_slot(rwp.get(), 22)->dir.y, -0.105, 0.001);
    const GYOURETU& r22 = ring_slot(rwp.get(), 22)->roll;
    EXPECT_NEAR(r22.h, std::sin(full), 1e-12);
    EXPECT_NEAR(r22.f, -std::sin(full), 1e-12);

    // Placing works outward from slot 20, so a bend ahead does not move the slots behind.
    expect_identity(ring_slot(rwp.get(), 20)->roll, 0.0);
    expect_p3d(ring_slot(rwp.get(), 20)->dir, 0, 0, 0);
    expect_p3d(ring_slot(rwp.get(), 19)->dir, 0, 0, -20);
}

TEST_F(PlacedSlots, BendsBehindTheCraftTurnTheTunnelBehindTheOtherWay) {
    ring_slot(rwp.get(), 19)->hring = 1;
    set_tunnel(rwp.get());
    const double full = static_cast<double>(0.3L / 180.0L * PI_MATRIX);
    // Behind, the bend is undone: slot 18 sits below the axis line, turned by -0.3 degrees.
    expect_p3d(ring_slot(rwp.get(), 18)->dir, 0, -20.0 * std::sin(full),
               -20.0 - 20.0 * std::cos(full), 1e-9);
    // The sign is opposite to that of slot 22 in the test before, because this bend is passed from
    // front to back.
    EXPECT_NEAR(ring_slot(rwp.get(), 18)->roll.h, -std::sin(full), 1e-12);
}

}  // namespace
