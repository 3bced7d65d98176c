// The course table, the texture table, and the scrolling of the ring slots.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "race/player.h"
#include "race/timer.h"
#include "world/course.h"
#include "world_support.h"

namespace {

// A row holds a ring shape, a mark and one texture number for each of the eight sides. Row 410
// carries the end mark and is not part of the lap.
TEST(Mapdata, NamedRows) {
    struct Case {
        int row;
        int32_t hring;
        int32_t atb;
        int32_t sides[8];
    };
    const Case cases[] = {
        {0, 0, ATB_NONE, {0, 0, 0, 0, 0, 0, 0, 0}},
        {8, 0, ATB_NONE, {0, 0, 5, 6, 7, 0, 0, 0}},
        {9, 0, ATB_START, {4, 4, 4, 4, 4, 4, 4, 4}},
        {10, 2, ATB_NONE, {2, 0, 3, 1, 2, 0, 3, 0}},
        {50, 1, ATB_NONE, {2, 0, 3, 1, 2, 0, 3, 0}},
        {51, 0, ATB_NONE, {3, 1, 2, 1, 3, 1, 2, 0}},
        {390, 0, ATB_GOAL, {4, 4, 4, 4, 4, 4, 4, 4}},
        {391, 0, ATB_NONE, {0, 0, 8, 9, 10, 0, 0, 0}},
        {402, 0, ATB_NONE, {14, 11, 24, 25, 26, 11, 12, 13}},
        {409, 0, ATB_NONE, {11, 11, 11, 11, 11, 11, 11, 11}},
        {410, 0, ATB_END, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const RINGWALLMAPDATA& m = mapdata[c.row];
        EXPECT_EQ(m.hring, c.hring) << c.row;
        EXPECT_EQ(m.atb, c.atb) << c.row;
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(m.hface[j], c.sides[j]) << c.row << " side " << j;
        }
        // A face finds its side as face / 4, so 32 faces use entries 0 to 7 and the rest stay
        // zero.
        for (int j = 8; j < 32; ++j) {
            EXPECT_EQ(m.hface[j], 0) << c.row << " entry " << j;
        }
    }
}

// The last row is left out because it is the end mark, whose sides of -1 would fail the range
// check below. The shape counts add up to the rows visited: 221 + 87 + 102 = 410.
TEST(Mapdata, LapHasOneStartOneGoalAndTheUpDownBendsOnly) {
    int shapes[RING_SHAPES] = {};
    int starts = 0;
    int goals = 0;
    for (int row = 0; row < MAPDATA_ROWS - 1; ++row) {
        const RINGWALLMAPDATA& m = mapdata[row];
        // These two stop the test at a bad value because hring indexes shapes on the next line.
        ASSERT_GE(m.hring, 0);
        ASSERT_LT(m.hring, RING_SHAPES);
        shapes[m.hring] += 1;
        starts += m.atb == ATB_START;
        goals += m.atb == ATB_GOAL;
        EXPECT_NE(m.atb, ATB_END) << row;
        // A side's number picks an entry of v_bmp when the row is loaded, so it has to stay below
        // V_BMP_COUNT.
        for (int j = 0; j < 8; ++j) {
            EXPECT_GE(m.hface[j], 0) << row;
            EXPECT_LT(m.hface[j], V_BMP_COUNT) << row;
        }
    }
    EXPECT_EQ(shapes[0], 221);
    EXPECT_EQ(shapes[1], 87);
    EXPECT_EQ(shapes[2], 102);
    EXPECT_EQ(shapes[3], 0);
    EXPECT_EQ(shapes[4], 0);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(goals, 1);
}

// One texture covers a side four faces across and ten rings deep. At 25 by 10 pixels a face that
// is a 100 by 100 square, which fits the starts at multiples of 100 checked here.
TEST(VBmp, TableIsCopiedIntoTheWorkArea) {
    auto rwp = std::make_unique<RINGWALLWORK>();
    set_v_bmp(rwp.get());
    for (int i = 0; i < V_BMP_COUNT; ++i) {
        EXPECT_EQ(std::memcmp(&rwp->v_bmp[i], &v_bmp_table[i], sizeof(FACEBMP)), 0) << i;
        EXPECT_EQ(rwp->v_bmp[i].wide, 25) << i;
        EXPECT_EQ(rwp->v_bmp[i].hight, 10) << i;
        EXPECT_EQ(rwp->v_bmp[i].px % 100, 0) << i;
        EXPECT_EQ(rwp->v_bmp[i].py % 100, 0) << i;
    }
    struct Case {
        int i;
        int32_t px, py, f_h;
    };
    for (const Case& c : {Case{0, 300, 200, 0}, Case{4, 600, 100, 1}, Case{11, 600, 0, 0},
                          Case{26, 200, 400, 0}, Case{35, 600, 200, 0}}) {
        EXPECT_EQ(rwp->v_bmp[c.i].px, c.px) << c.i;
        EXPECT_EQ(rwp->v_bmp[c.i].py, c.py) << c.i;
        EXPECT_EQ(rwp->v_bmp[c.i].f_h, c.f_h) << c.i;
    }
}

// A straight tunnel with its shapes built; the craft crosses boundaries by being placed.
class Scrolling : public ::testing::Test {
  protected:
    void SetUp() override {
        prepare_run(rwp.get(), &mw, mapdata);
        // The rest of tw is zero, and a best time of 0 could not be beaten, since a lap has to be
        // strictly shorter to count.
        tw.lap_best = NO_BEST_LAP;
    }

    // Puts the craft just past the front of slot 20's ring: exactly one crossing.
    void step_one_ring() {
        const P3D& f = rwp->ringwallsel[ring_slot(rwp.get(), 20)->hring].f_dir;
        pw.dis = f;
        // f_dir is ten units long, so this puts the craft at 10.5. That is past the boundary at
        // 10, and after the crossing takes off 20 it is at -9.5, short of a second one.
        mul_p3d(&pw.dis, 1.05);
    }

    // Built by its initialiser, so the shapes exist before SetUp passes the work area to
    // prepare_run.
    std::unique_ptr<RINGWALLWORK> rwp = world_test::built_ringwall();
    RINGWALLMAPWORK mw = {};
    PLAYERWORK pw = {};
    TIMERWORK tw = {};
};

// Slots below 20 get plain faces with no texture offset. From 20 on, row 0 is laid down again
// every ten slots: slot 37, face 6 has px 300 + 25 * 2 = 350 and py 200 + 10 * 7 = 270.
TEST_F(Scrolling, PrepareRunFillsSlotsTwentyOnFromRowZero) {
    for (int s = 0; s < 20; ++s) {
        const RINGWALLCHIP& c = *ring_slot(rwp.get(), s);
        EXPECT_EQ(c.hring, 0) << s;
        for (const FACEBMP& b : c.fbmp) {
            EXPECT_EQ(b.px, 0) << s;
            EXPECT_EQ(b.py, 0) << s;
            EXPECT_EQ(b.h, 0) << s;
            EXPECT_EQ(b.wide, 10) << s;
            EXPECT_EQ(b.hight, 10) << s;
        }
    }
    for (int s = 20; s < RING_SLOTS; ++s) {
        const RINGWALLCHIP& c = *ring_slot(rwp.get(), s);
        EXPECT_EQ(c.atb, ATB_NONE) << s;
        for (int j = 0; j < RING_FACES; ++j) {
            EXPECT_EQ(c.fbmp[j].px, 300 + 25 * (j % 4)) << s << " " << j;
            EXPECT_EQ(c.fbmp[j].py, 200 + 10 * ((s - 20) % 10)) << s << " " << j;
            EXPECT_EQ(c.fbmp[j].wide, 25) << s;
        }
    }
    EXPECT_EQ(mw.map_p, 0);
    EXPECT_EQ(mw.map_cont, 0);
}

// The craft's position is measured from the middle of its ring, and rings lie 20 apart. At exactly
// 10.0 it stays in its ring; at 10.5 it enters the next one at 10.5 - 20 = -9.5.
TEST_F(Scrolling, BoundaryTestIsStrict) {
    struct Case {
        double z;
        int16_t crossed;
        double z_after;
    };
    for (const Case& c : {Case{10.0, 0, 10.0}, Case{10.5, 1, -9.5}}) {
        pw.dis = {0, 0, c.z};
        pw.roll = {0, 0, 0};
        EXPECT_EQ(move_scr_s(rwp.get(), &mw, mapdata, &pw, 20), c.crossed) << c.z;
        EXPECT_EQ(pw.dis.x, 0.0);
        EXPECT_EQ(pw.dis.y, 0.0);
        EXPECT_EQ(pw.dis.z, c.z_after);
    }
}

// Shape 1 bends by 0.3 degrees, and crossing into slot 21 adds that to the pitch: 5 + 0.3 = 5.3.
TEST_F(Scrolling, EnteringABentRingAddsItsBendToThePitch) {
    ring_slot(rwp.get(), 21)->hring = 1;
    pw.dis = {0, 0, 10.5};
    pw.roll = {5, 0, 0};
    ASSERT_EQ(move_scr_s(rwp.get(), &mw, mapdata, &pw, 20), 1);
    EXPECT_NEAR(pw.roll.x, 5.3, 1e-12);
    EXPECT_NEAR(pw.dis.z, -9.5, 1e-3);
}

TEST_F(Scrolling, NoCrossingChangesNothing) {
    pw.dis = {3, -4, 2};
    tw.lap_cont = 777;
    const auto slots = std::make_unique<RINGWALLCHIP[]>(RING_SLOTS);
    std::memcpy(static_cast<void*>(slots.get()), rwp->rwchip, sizeof rwp->rwchip);
    // A scroll turns slot0 and need not move the chips, so comparing the array alone would miss
    // it.
    const int32_t slot0 = rwp->slot0;
    EXPECT_EQ(move_scr(rwp.get(), &mw, mapdata, &pw, &tw), 0u);
    EXPECT_EQ(std::memcmp(slots.get(), rwp->rwchip, sizeof rwp->rwchip), 0);
    EXPECT_EQ(rwp->slot0, slot0);
    EXPECT_EQ(mw.map_p, 0);
    EXPECT_EQ(mw.map_cont, 0);
    EXPECT_EQ(tw.lap_cont, 777);
    EXPECT_EQ(tw.cont_f, 0);
    EXPECT_EQ(pw.dis.z, 2.0);
}

// The first crossing takes 30.5 to 10.5 and brings map_cont to 10, which loads row 10. The second
// takes 10.5 to -9.5 and leaves map_cont at 1. As one crossing is still to come when the row is
// loaded, it goes to slots 139..148 instead of 140..149.
TEST_F(Scrolling, TwoCrossingsLoadTheNextRowAlreadyScrolledOneStep) {
    mw.map_p = 9;
    mw.map_cont = 9;
    ring_slot(rwp.get(), 1)->hring = 4;  // comes round as slot 149, which the row leaves
    pw.dis = {0, 0, 30.5};
    EXPECT_EQ(move_scr(rwp.get(), &mw, mapdata, &pw, &tw), 0u);
    EXPECT_EQ(pw.dis.z, -9.5);
    EXPECT_EQ(mw.map_p, 10);
    EXPECT_EQ(mw.map_cont, 1);
    for (int s = 139; s <= 148; ++s) {
        EXPECT_EQ(ring_slot(rwp.get(), s)->hring, 2) << s;
        // Side 0 of row 10 uses texture 2, whose px is 500.
        EXPECT_EQ(ring_slot(rwp.get(), s)->fbmp[0].px, 500) << s;
        EXPECT_EQ(ring_slot(rwp.get(), s)->fbmp[0].py, 200 + 10 * (s - 139)) << s;
    }
    EXPECT_EQ(ring_slot(rwp.get(), 149)->hring, 4);
    // The slot just before the loaded ten still shows row 0, so the load did not start too early.
    EXPECT_EQ(ring_slot(rwp.get(), 138)->hring, 0);
}

// Stepping on from row 409 reaches the end mark at 410, which is not loaded; map_p goes to 0
// instead.
TEST_F(Scrolling, AfterTheLastRowComesRowZero) {
    mw.map_p = 409;
    mw.map_cont = 9;
    // Values that row 0 does not have, so that slots left unloaded would be seen.
    for (int s = 140; s < RING_SLOTS; ++s) {
        ring_slot(rwp.get(), s)->hring = 1;
        ring_slot(rwp.get(), s)->fbmp[5].px = -7;
    }
    pw.dis = {0, 0, 10.5};
    move_scr(rwp.get(), &mw, mapdata, &pw, &tw);
    EXPECT_EQ(mw.map_p, 0);
    EXPECT_EQ(mw.map_cont, 0);
    for (int s = 140; s < RING_SLOTS; ++s) {
        EXPECT_EQ(ring_slot(rwp.get(), s)->hring, 0) << s;
        EXPECT_EQ(ring_slot(rwp.get(), s)->atb, ATB_NONE) << s;
        EXPECT_EQ(ring_slot(rwp.get(), s)->fbmp[5].px, 325) << s;
    }
}

// Starting ten slots back, the load covers slots 130..139. Side 3 is set to -1 and owns faces 12
// to 15, which must keep the fill, while the other faces take their texture from the row.
TEST_F(Scrolling, ANoChangeSideLeavesItsFacesAlone) {
    RINGWALLMAPDATA row = mapdata[10];
    row.hface[3] = -1;
    for (int s = 130; s < 140; ++s) {
        // Eight different values, so each field can be told apart from what the loader writes.
        for (FACEBMP& b : ring_slot(rwp.get(), s)->fbmp) {
            b = {1, 2, 3, 4, 5, 6, 7, 8};
        }
    }
    set_frontscr(rwp.get(), &row, 10);
    for (int s = 130; s < 140; ++s) {
        const RINGWALLCHIP& c = *ring_slot(rwp.get(), s);
        EXPECT_EQ(c.hring, 2);
        for (int j = 0; j < RING_FACES; ++j) {
            const FACEBMP& b = c.fbmp[j];
            if (j / 4 == 3) {
                const FACEBMP same = {1, 2, 3, 4, 5, 6, 7, 8};
                EXPECT_EQ(std::memcmp(&b, &same, sizeof b), 0) << s << " " << j;
                continue;
            }
            const FACEBMP& r = rwp->v_bmp[row.hface[j / 4]];
            EXPECT_EQ(b.px, r.px + 25 * (j % 4)) << s << " " << j;
            EXPECT_EQ(b.py, r.py + 10 * (s - 130)) << s << " " << j;
            EXPECT_EQ(b.f_h, r.f_h) << s << " " << j;
            // The 7 and 8 of the fill must survive even on the faces that are loaded.
            EXPECT_EQ(b.a, 7) << s << " " << j;
            EXPECT_EQ(b.b, 8) << s << " " << j;
        }
    }
}

TEST_F(Scrolling, LapEventsAlongTwoLapsOfTheCourse) {
    // Row m enters slot 140 at crossing 10 m and reaches the craft's slot 120 crossings
    // later: the start line (row 9) at 210, the goal line (row 390) at 4020, one lap is
    // 4100 rings.
    struct Event {
        int crossing;
        uint32_t bits;
    };
    std::vector<Event> events;
    for (int crossing = 1; crossing <= 8200; ++crossing) {
        // Nothing in this loop runs the lap clock, so the time is put in by hand just before the
        // goal crossing reads it.
        if (crossing == 4020) {
            tw.lap_cont = 61000;
        }
        if (crossing == 8120) {
            tw.lap_cont = 61000;  // the same time again: no new best
        }
        step_one_ring();
        const uint32_t bits = move_scr(rwp.get(), &mw, mapdata, &pw, &tw);
        if (bits != 0) {
            events.push_back({crossing, bits});
        }
        // A first lap beats NO_BEST_LAP, so both counters are started. They are then lowered to 3,
        // to show which of them the second goal starts again.
        if (crossing == 4020) {
            EXPECT_EQ(tw.lap, 61000);
            EXPECT_EQ(tw.lap_best, 61000);
            EXPECT_EQ(tw.c_lap, 15);
            EXPECT_EQ(tw.c_best, 16);
            tw.c_best = 3;
            tw.c_lap = 3;
        }
    }
    // The second lap repeats the first 4100 crossings later: 210 + 4100 = 4310 and 4020 + 4100 =
    // 8120. A third start would come at 8310, after the loop ends.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].crossing, 210);
    EXPECT_EQ(events[0].bits, MSCR_START);
    EXPECT_EQ(events[1].crossing, 4020);
    EXPECT_EQ(events[1].bits, MSCR_GOAL | MSCR_BEST);
    EXPECT_EQ(events[2].crossing, 4310);
    EXPECT_EQ(events[2].bits, MSCR_START);
    EXPECT_EQ(events[3].crossing, 8120);
    EXPECT_EQ(events[3].bits, MSCR_GOAL);
    EXPECT_EQ(tw.lap_best, 61000);
    // The equal time at the second goal restarts c_lap but leaves c_best where it was put.
    EXPECT_EQ(tw.c_best, 3);
    EXPECT_EQ(tw.c_lap, 15);
    EXPECT_EQ(tw.cont_f, 0);
}

// With cont_f at 0 the goal line reports nothing and leaves the times alone. With timing on it
// stores the lap and stops the clock, and the best time changes only for a strictly shorter lap:
// 5000 replaces 6000, but a second 6000 does not.
TEST_F(Scrolling, GoalWithoutTimingAndTheBestLapRule) {
    struct Case {
        int16_t cont_f;
        int32_t lap_cont;
        int32_t lap_best;
        uint32_t bits;
        int32_t best_after;
        int32_t c_best_after;
    };
    const Case cases[] = {
        {0, 5000, 6000, 0, 6000, 9},
        {1, 5000, 6000, MSCR_GOAL | MSCR_BEST, 5000, 16},
        {1, 6000, 6000, MSCR_GOAL, 6000, 9},
        {1, 7000, 6000, MSCR_GOAL, 6000, 9},
    };
    for (const Case& c : cases) {
        // The pass before has turned the slots and left a goal mark in them, so each case starts
        // from a fresh run.
        prepare_run(rwp.get(), &mw, mapdata);
        // One crossing takes the craft from slot 20 into slot 21, so the mark acts at once.
        ring_slot(rwp.get(), 21)->atb = ATB_GOAL;
        tw.cont_f = c.cont_f;
        tw.lap_cont = c.lap_cont;
        tw.lap_best = c.lap_best;
        tw.lap = 1;
        tw.c_best = 9;
        tw.c_lap = 9;
        pw.dis = {0, 0, 10.5};
        EXPECT_EQ(move_scr(rwp.get(), &mw, mapdata, &pw, &tw), c.bits) << c.lap_cont;
        EXPECT_EQ(tw.lap_best, c.best_after) << c.lap_cont;
        EXPECT_EQ(tw.c_best, c.c_best_after) << c.lap_cont;
        EXPECT_EQ(tw.cont_f, 0) << c.lap_cont;
        EXPECT_EQ(tw.lap, c.cont_f != 0 ? c.lap_cont : 1) << c.lap_cont;
        EXPECT_EQ(tw.c_lap, c.cont_f != 0 ? 15 : 9) << c.lap_cont;
    }
}

// Two rings a frame load one ten-ring row every five frames, so 5 * 410 frames make one lap and
// end at row 0 again.
TEST_F(Scrolling, DemoScrollsTwoRingsAFrameAndWraps) {
    for (int frame = 1; frame <= 5 * 410; ++frame) {
        demo_scroll(rwp.get(), &mw, mapdata);
        if (frame == 5) {
            EXPECT_EQ(mw.map_p, 1);
            EXPECT_EQ(mw.map_cont, 0);
            EXPECT_EQ(ring_slot(rwp.get(), 140)->hring, mapdata[1].hring);
            EXPECT_EQ(ring_slot(rwp.get(), 140)->fbmp[0].px, 300);
        }
        // Row 10 went in at slot 140 on frame 50. Two more frames of two rings bring its first
        // ring to 136 and map_cont to 4.
        if (frame == 5 * 10 + 2) {
            EXPECT_EQ(mw.map_cont, 4);
            EXPECT_EQ(ring_slot(rwp.get(), 136)->hring, 2);  // row 10, ring 0, two frames on
            EXPECT_EQ(ring_slot(rwp.get(), 136)->fbmp[0].py, 200);
        }
        if (frame == 5 * 409) {
            EXPECT_EQ(mw.map_p, 409);
        }
    }
    EXPECT_EQ(mw.map_p, 0);
    EXPECT_EQ(mw.map_cont, 0);
}

// The slots as a moving array: a scroll by k copies slots k..149 down to 0..149 - k and
// leaves the last k as they were; every tenth ring step loads the next course row into
// the ten slots set_frontscr names.
struct MovingSlots {
    // Slot s is element s here, with no turning start. Fill this with RING_SLOTS entries and set
    // map before the first step, because load copies the whole vector over the scratch array.
    std::vector<RINGWALLCHIP> slots;
    RINGWALLMAPWORK map;
    std::unique_ptr<RINGWALLWORK> scratch = world_test::built_ringwall();

    // The ranges overlap, and a forward copy is right because the target starts before the source.
    void shift(int k) { std::copy(slots.begin() + k, slots.end(), slots.begin()); }
    // set_frontscr on a work area whose slot 0 is its array's first element.
    void load(int n) {
        // With slot 0 at element 0 the loader's slot numbers are also array positions, so the
        // result can be copied straight back.
        scratch->slot0 = 0;
        std::copy(slots.begin(), slots.end(), scratch->rwchip);
        set_frontscr(scratch.get(), &mapdata[map.map_p], n);
        slots.assign(std::begin(scratch->rwchip), std::end(scratch->rwchip));
    }
    void step(int rings, int n) {
        // Callers add 1 or 2 from an even start, so the count meets 10 exactly and going back to 0
        // drops no rings.
        map.map_cont += rings;
        if (map.map_cont < 10) {
            return;
        }
        map.map_cont = 0;
        map.map_p += 1;
        if (mapdata[map.map_p].atb == ATB_END) {
            map.map_p = 0;
        }
        load(n);
    }
};

// Slots 0..139 are all that the game reads; past them the turned slots hold the passed
// ones where the moving array held copies.
void expect_same_slots(const RINGWALLWORK* rwp, const MovingSlots& m, int frame) {
    for (int s = 0; s < 140; ++s) {
        // The whole chip is compared byte by byte, so fields that the loader leaves alone must
        // match as well.
        ASSERT_EQ(std::memcmp(ring_slot(rwp, s), &m.slots[s], sizeof(RINGWALLCHIP)), 0)
            << "frame " << frame << ", slot " << s;
    }
}

TEST_F(Scrolling, TheTurningSlotsHoldWhatAMovingArrayWouldOverALapOfEachScroll) {
    MovingSlots m;
    for (int s = 0; s < RING_SLOTS; ++s) {
        // Read through ring_slot, the copy is in slot order wherever slot0 stands.
        m.slots.push_back(*ring_slot(rwp.get(), s));
    }
    m.map = mw;
    // The demo: two rings a frame.
    for (int frame = 0; frame < 5 * 410; ++frame) {
        demo_scroll(rwp.get(), &mw, mapdata);
        // The shift comes before the step, because a new row is written to the slots as they stand
        // after the scroll.
        m.shift(2);
        m.step(2, 0);
        expect_same_slots(rwp.get(), m, frame);
    }
    // The race: a handful of crossings a frame, read off the turn of the slots.
    const double z[] = {10.5, 30.5, 5.0, 50.5, 70.5, 90.5, 210.5, 30.5, 410.5};
    for (int frame = 0; frame < 4000; ++frame) {
        pw.dis = {0, 0, z[frame % 9]};
        pw.roll = {0, 0, 0};
        const int32_t before = rwp->slot0;
        move_scr(rwp.get(), &mw, mapdata, &pw, &tw);
        // The turn of slot0 is the number of crossings, and adding RING_SLOTS keeps it from going
        // negative when slot0 wraps. This holds while a frame makes fewer than RING_SLOTS
        // crossings.
        const int k = (rwp->slot0 - before + RING_SLOTS) % RING_SLOTS;
        m.shift(k);
        // n is the number of crossings still to come after this one. A row loaded with n left goes
        // n slots nearer, since the array has already been shifted by the full k.
        for (int n = k - 1; n >= 0; --n) {
            m.step(1, n);
        }
        expect_same_slots(rwp.get(), m, frame);
    }
}

}  // namespace
