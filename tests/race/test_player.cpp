// The craft: pitch, speed, flight, shake, wall contact and the speed bar.
#include <cmath>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "picture.h"
#include "race/player.h"
#include "race/timer.h"

namespace {

// Runs a craft record through whole frames and compares speed, pitch, place, shake and drawn
// pixels with numbers worked out by hand. The motion tests build a Craft, overwrite the few fields
// they are about, set the keys and run frames, so the result depends on the keys, the starting
// fields and a frame factor set by hand. The wall check is called on its own, and the bar tests
// draw into a new frame buffer for each speed. EPS allows for rounding where decimal steps such as
// 0.15 have no exact binary value.
constexpr double EPS = 1e-9;

// State carries over between calls of frames, so a test can change keys or fields halfway and go
// on from there, as the coasting and second-contact tests do.
struct Craft {
    PLAYERWORK player{};
    TIMERWORK clock{};
    // All keys start released, so a test that never calls keys runs its frames with no key held.
    int16_t keyon[25] = {};

    // init_player comes first, or it would reset what a test sets. t_fact is written directly, not
    // through cont_time, which holds it between 0.5 and 2.5; the shake test uses 3.0.
    explicit Craft(double t) {
        init_player(&player);
        clock.t_fact = t;
    }
    // Writes all three entries on every call, so an argument of false releases a key held before.
    // The state then lasts until the next call.
    void keys(bool up, bool down, bool space) {
        keyon[KEYON_UP] = up ? 1 : 0;
        keyon[KEYON_DOWN] = down ? 1 : 0;
        keyon[KEYON_SPACE] = space ? 1 : 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            move_player(&player, &clock, keyon);
        }
    }
};

struct PitchCase {
    const char* name;
    double s_r, roll_x, backfacey;  // before
    // With a key held at t = 2 the rate gains 0.15 * 2 = 0.3, the pitch 0.3 * 2 = 0.6, and the
    // backdrop 3 * 0.3 = 0.9 without t. On release the rate loses 0.35 * 2, from 5.0 to 4.3, and
    // the pitch gains the plain 4.3.
    double t;
    // Both true is not the same as both false: the first keeps the rate, the second lets it decay
    // towards 0.
    bool up, down;
    int frames;
    double want_s_r, want_roll_x, want_backfacey;
};

// In 22 frames at t = 1 the rate climbs by 0.15 a frame to 3.3, and the pitch adds up each new
// rate: 0.15 * (1 + ... + 22) = 37.95. The backdrop moves three times as far, 113.85. Frame 23
// would bring the pitch to 41.4, so it is held at 40 and the rate becomes 0 before the backdrop
// moves, which therefore stays at 113.85.
const PitchCase PITCH_CASES[] = {
    {"up from rest, 22 frames", 0.0, 0.0, 0.0, 1.0, true, false, 22, 3.3, 37.95, 113.85},
    {"up from rest, the 23rd frame hits the limit", 0.0, 0.0, 0.0, 1.0, true, false, 23, 0.0, 40.0,
     113.85},
    {"up held at the limit no longer scrolls", 0.0, 0.0, 0.0, 1.0, true, false, 30, 0.0, 40.0,
     113.85},
    {"down from rest, backdrop wraps below 0", 0.0, 0.0, 0.0, 1.0, false, true, 23, 0.0, -40.0,
     126.15},
    {"up at t = 2 scales rate and pitch", 0.0, 0.0, 0.0, 2.0, true, false, 1, 0.3, 0.6, 0.9},
    {"rate held at 8", 7.9, 0.0, 0.0, 1.0, true, false, 1, 8.0, 8.0, 24.0},
    {"rate held at -8", -7.9, 0.0, 0.0, 1.0, false, true, 1, -8.0, -8.0, 216.0},
    {"release at 0.2 stops in one step", 0.2, 10.0, 50.0, 1.0, false, false, 1, 0.0, 10.0, 50.0},
    {"release at -0.2 stops in one step", -0.2, 10.0, 50.0, 1.0, false, false, 1, 0.0, 10.0, 50.0},
    {"release at t = 2: decay scaled, pitch step not", 5.0, 10.0, 50.0, 2.0, false, false, 1, 4.3,
     14.3, 62.9},
    {"release from below at t = 2", -5.0, 10.0, 50.0, 2.0, false, false, 1, -4.3, 5.7, 37.1},
    {"both keys keep rate and pitch, backdrop scrolls", 2.0, 10.0, 50.0, 1.0, true, true, 1, 2.0,
     10.0, 56.0},
    {"backdrop wraps at 240", 2.0, 0.0, 238.0, 1.0, true, true, 1, 2.0, 0.0, 4.0},
    {"lower pitch limit from a release", -3.0, -39.0, 100.0, 1.0, false, false, 1, 0.0, -40.0,
     100.0},
};

TEST(MovePlayer, Pitch) {
    for (const PitchCase& c : PITCH_CASES) {
        SCOPED_TRACE(c.name);
        Craft k(c.t);
        k.player.s_r = c.s_r;
        k.player.roll.x = c.roll_x;
        k.player.backfacey = c.backfacey;
        k.keys(c.up, c.down, false);
        k.frames(c.frames);
        EXPECT_NEAR(k.player.s_r, c.want_s_r, EPS);
        EXPECT_NEAR(k.player.roll.x, c.want_roll_x, EPS);
        EXPECT_NEAR(k.player.backfacey, c.want_backfacey, EPS);
    }
}

// At t = 1 the speed gains 1 a frame and loses 1.5 when Space is up. After 66 frames 100 has
// become 1; the next step would give -0.5 and is held at 0.
TEST(MovePlayer, AcceleratesToTopSpeedIn100FramesAndCoastsToRestIn67) {
    Craft k(1.0);
    k.keys(false, false, true);
    k.frames(99);
    EXPECT_DOUBLE_EQ(k.player.s_v, 99.0);
    k.frames(1);
    EXPECT_DOUBLE_EQ(k.player.s_v, 100.0);
    k.frames(5);
    EXPECT_DOUBLE_EQ(k.player.s_v, 100.0);

    k.keys(false, false, false);
    k.frames(66);
    EXPECT_DOUBLE_EQ(k.player.s_v, 1.0);
    k.frames(1);
    EXPECT_EQ(k.player.s_v, 0.0);
}

// The craft flies where it points, never backward: a pitch of +30 climbs along +y.
TEST(MovePlayer, FliesAlongItsPitch) {
    for (const double pitch : {30.0, -30.0}) {
        SCOPED_TRACE(pitch);
        Craft k(1.0);
        k.player.roll.x = pitch;
        // Holding Space keeps the speed at its limit of 100; a release would slow it to 98.5
        // before the move.
        k.player.s_v = 100.0;
        set_p3d(&k.player.dis, 0.0, 10.0, 20.0);
        k.keys(true, true, true);  // both pitch keys: the pitch stays
        k.frames(1);
        // sin 30 is 0.5, so a speed of 100 gives 50 up or down. The forward part, 100 * cos 30, is
        // the same for both signs.
        const double rise = std::copysign(50.0, pitch);
        EXPECT_NEAR(k.player.v.x, 0.0, 1e-6);
        EXPECT_NEAR(k.player.v.y, rise, 1e-6);
        EXPECT_NEAR(k.player.v.z, 86.602540, 1e-6);
        EXPECT_NEAR(k.player.dis.y, 10.0 + rise, 1e-6);
        EXPECT_NEAR(k.player.dis.z, 106.602540, 1e-6);
    }
}

// Frame time counts twice: the speed grows by 2.5 to 42.5, and the craft then moves 42.5 * 2.5 =
// 106.25. Moving with the old speed would give 100.
TEST(MovePlayer, MoveIsScaledByFrameTime) {
    Craft k(2.5);
    k.player.s_v = 40.0;
    k.keys(false, false, true);
    k.frames(1);
    EXPECT_DOUBLE_EQ(k.player.s_v, 42.5);
    EXPECT_NEAR(k.player.dis.z, 106.25, EPS);
}

struct ShakeCase {
    double th, l;
    double want_th, want_l, want_dis_x;
};

// Each frame adds 20 degrees to the phase and takes 0.6 off the size of the shake, not below 0;
// the sideways place is the size times the sine of the new phase. For example 170 + 20 = 190 wraps
// to -170, and 14.4 * sin(-170) is about -2.5.
TEST(MovePlayer, ShakeStepsItsPhaseAndDecays) {
    const ShakeCase cases[] = {
        {150.0, 0.0, 170.0, 0.0, 0.0},
        {160.0, 15.0, -180.0, 14.4, 0.0},  // 180 itself wraps
        {170.0, 15.0, -170.0, 14.4, -14.4 * std::sin(10.0 / 180.0 * M_PI)},
        {-20.0, 10.0, 0.0, 9.6, 0.0},
    };
    for (const ShakeCase& c : cases) {
        SCOPED_TRACE(c.th);
        Craft k(3.0);  // the shake does not follow the frame time
        k.player.th = c.th;
        k.player.l = c.l;
        k.player.dis.x = 50.0;  // replaced by the shake
        k.frames(1);
        EXPECT_DOUBLE_EQ(k.player.th, c.want_th);
        EXPECT_DOUBLE_EQ(k.player.l, c.want_l);
        EXPECT_NEAR(k.player.dis.x, c.want_dis_x, 1e-4);
    }
}

struct WallCase {
    const char* name;
    double x, y, s_v, l, th;
    int16_t want_hit;
    double want_x, want_y, want_s_v, want_l, want_th;
};

// A contact pulls the craft back to radius 85 along its own direction, takes 9 off the speed but
// not below 0, and sets the shake to 15. The point (60, 80) has radius 100, so it is scaled by
// 0.85 to (51, 68). The phase restarts at 0 when no shake was running.
TEST(ChekPlayer, PushesBackFromTheWall) {
    const WallCase cases[] = {
        {"radius 90 is inside", 0.0, 90.0, 50.0, 0.0, 100.0, 0, 0.0, 90.0, 50.0, 0.0, 100.0},
        {"radius 91 is a contact", 0.0, 91.0, 50.0, 0.0, 100.0, 1, 0.0, 85.0, 41.0, 15.0, 0.0},
        {"below the axis", 0.0, -95.0, 50.0, 0.0, 100.0, 1, 0.0, -85.0, 41.0, 15.0, 0.0},
        {"same direction, radius 85", 60.0, 80.0, 50.0, 0.0, 0.0, 1, 51.0, 68.0, 41.0, 15.0, 0.0},
        {"speed does not go negative", 0.0, 91.0, 5.0, 0.0, 0.0, 1, 0.0, 85.0, 0.0, 15.0, 0.0},
        {"a running shake keeps its phase", 0.0, 91.0, 50.0, 14.4, 40.0, 1, 0.0, 85.0, 41.0, 15.0,
         40.0},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        Craft k(1.0);
        set_p3d(&k.player.dis, c.x, c.y, 7.0);
        k.player.s_v = c.s_v;
        k.player.l = c.l;
        k.player.th = c.th;
        EXPECT_EQ(chek_player(&k.player), c.want_hit);
        EXPECT_NEAR(k.player.dis.x, c.want_x, EPS);
        EXPECT_NEAR(k.player.dis.y, c.want_y, EPS);
        // The push acts across the axis and not along it, so this is compared exactly.
        EXPECT_EQ(k.player.dis.z, 7.0);
        EXPECT_DOUBLE_EQ(k.player.s_v, c.want_s_v);
        EXPECT_EQ(k.player.l, c.want_l);
        EXPECT_EQ(k.player.th, c.want_th);
    }
}

// The first contact starts the phase at 0 and two frames bring it to 40, while the shake shrinks
// from 15 to 13.8. The second contact restores 15 but must not restart the swing.
TEST(ChekPlayer, SecondContactSoonAfterKeepsThePhase) {
    Craft k(1.0);
    k.player.dis.y = 91.0;
    ASSERT_EQ(chek_player(&k.player), 1);
    k.frames(2);
    EXPECT_EQ(k.player.th, 40.0);
    k.player.dis.y = 95.0;
    ASSERT_EQ(chek_player(&k.player), 1);
    EXPECT_EQ(k.player.th, 40.0);
    EXPECT_EQ(k.player.l, 15.0);
}

// The fields expected to end at 0 are given other values first; in a zeroed record they would pass
// even if init_player wrote nothing.
TEST(InitPlayer, ResetsTheRunButNotTheLastMove) {
    PLAYERWORK p{};
    set_p3d(&p.v, 1.0, 2.0, 3.0);
    p.s_v = 50.0;
    p.roll.x = 20.0;
    p.dis.y = 80.0;
    p.th = 90.0;
    p.l = 3.0;
    p.backfacey = 12.0;
    init_player(&p);
    EXPECT_EQ(p.f, 1);
    EXPECT_EQ(p.dth, 20.0);
    EXPECT_EQ(p.s_v, 0.0);
    EXPECT_EQ(p.roll.x, 0.0);
    EXPECT_EQ(p.dis.y, 0.0);
    EXPECT_EQ(p.th, 0.0);
    EXPECT_EQ(p.l, 0.0);
    EXPECT_EQ(p.backfacey, 0.0);
    EXPECT_EQ(p.v.z, 3.0);
}

// The width is three pixels per unit of speed, cut to a whole number: 0.3 gives 0.9 and no pixel,
// 0.34 gives 1.02 and one, 99.99 gives 299.97 and 299.
TEST(PrnPowv, DrawsTheBarUpToTheSpeed) {
    struct {
        double s_v;
        int wide;
    } const cases[] = {{0.0, 0}, {0.3, 0}, {0.34, 1}, {50.0, 150}, {99.99, 299}, {100.0, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s_v);
        PLAYERWORK p{};
        p.powb = make_picture(300, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 300; ++x) {
                // The pattern runs from 1 to 250, never the background 0, and differs between
                // neighbours, so a bar copied one pixel off is noticed.
                fill(p.powb, x, y, 1, 1, static_cast<uint8_t>(1 + (x + 7 * y) % 250));
            }
        }
        p.s_v = c.s_v;
        WGBITMAP fb = make_frame_buffer();
        prn_powv(&fb, &p);
        if (c.wide == 0) {
            EXPECT_TRUE(blank(fb));
            continue;
        }
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < c.wide; ++x) {
                ASSERT_EQ(pixel(fb, 110 + x, 314 + y), pixel(p.powb, x, y)) << x << "," << y;
            }
            // The columns just past both ends must stay empty; at full speed the right one is 410.
            EXPECT_EQ(pixel(fb, 110 + c.wide, 314 + y), 0);
            EXPECT_EQ(pixel(fb, 109, 314 + y), 0);
        }
        EXPECT_EQ(pixel(fb, 110, 313), 0);
        EXPECT_EQ(pixel(fb, 110, 330), 0);
    }
}

// 0.01 held in x87 extended precision lies just below 0.01, so some whole speeds fall one
// pixel short; in double (or a 128-bit long double) they would not. The product is formed
// in software, so this holds on every target.
TEST(PrnPowv, FactorInExtendedPrecisionFallsShortAtSomeSpeeds) {
    // Three times 5 is 15, yet 14 is expected: a product just below 15 is cut, not rounded. Column
    // 123 is then the last one drawn and 124 stays empty.
    for (const auto& [s_v, wide] : {std::pair{5.0, 14}, {10.0, 29}, {85.0, 254}, {86.0, 258}}) {
        SCOPED_TRACE(s_v);
        PLAYERWORK p{};
        p.powb = make_picture(300, 16);
        fill(p.powb, 0, 0, 300, 16, 7);
        p.s_v = s_v;
        WGBITMAP fb = make_frame_buffer();
        prn_powv(&fb, &p);
        EXPECT_EQ(pixel(fb, 110 + wide - 1, 314), 7);
        EXPECT_EQ(pixel(fb, 110 + wide, 314), 0);
    }
}

// Each row holds a start, a step and the result. The upper end is excluded: 239 + 1 becomes 0, and
// 0 - 3 becomes 237.
TEST(WrapBackfacey, KeepsTheRowIn0To240) {
    const double cases[][3] = {
        {0.0, -3.0, 237.0}, {239.0, 1.0, 0.0}, {100.0, 20.0, 120.0}, {0.0, 0.0, 0.0}};
    for (const auto& c : cases) {
        double y = c[0];
        wrap_backfacey(&y, c[1]);
        EXPECT_EQ(y, c[2]) << c[0] << " + " << c[1];
    }
}

}  // namespace
