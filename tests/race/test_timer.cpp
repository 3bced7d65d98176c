// The race clock: frame measurement, lap timing and the sprite-digit displays.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "picture.h"
#include "race/timer.h"

namespace {

// Where each glyph lies on the sheets.
constexpr int PX32[12] = {0, 21, 38, 60, 82, 106, 128, 150, 172, 194, 215, 225};
// Glyphs 0 to 9 are the digits, 10 the minute mark and 11 the second mark. Glyph 9 covers columns
// 194 to 215 and glyph 10 starts at 215, so they share a column. The last glyph ends at 225 + 15 =
// 240, the sheet's width.
constexpr int WIDE32[12] = {21, 17, 22, 22, 23, 21, 22, 22, 21, 22, 10, 15};
constexpr int PX16[12] = {0, 11, 20, 31, 42, 53, 64, 75, 86, 97, 108, 113};
// Each glyph here ends at least one column before the next begins, so none share a column; the
// last ends at 113 + 7 = 120.
constexpr int WIDE16[12] = {10, 7, 9, 9, 10, 10, 10, 10, 10, 10, 4, 7};

// Each glyph is painted in its own index: base + glyph, so the frame buffer tells which glyph
// of which sheet landed where. The gaps between glyphs stay transparent.
constexpr uint8_t LARGE_BASE = 1;
// Twelve glyphs per sheet take the indices 1 to 12, 21 to 32 and 41 to 52. These ranges must not
// meet each other, the label's 99 or the background 0, or a readback would be ambiguous.
constexpr uint8_t LAST_BASE = 21;
constexpr uint8_t BEST_BASE = 41;
constexpr uint8_t LABEL = 99;

// Glyphs are painted in rising order, so a shared column keeps the index of the later one: column
// 215 of the large sheet belongs to glyph 10.
WGBITMAP digit_sheet(int width, int height, const int* px, const int* wide, uint8_t base) {
    WGBITMAP b = make_picture(width, height);
    for (int g = 0; g < 12; ++g) {
        fill(b, px[g], 0, wide[g], height, static_cast<uint8_t>(base + g));
    }
    return b;
}

struct Clock {
    TIMERWORK tp{};
    WGBITMAP fb = make_frame_buffer();

    Clock() {
        tp.num_chr32 = digit_sheet(240, 32, PX32, WIDE32, LARGE_BASE);
        tp.num_chr16_1 = digit_sheet(120, 16, PX16, WIDE16, LAST_BASE);
        tp.num_chr16_2 = digit_sheet(120, 16, PX16, WIDE16, BEST_BASE);
        tp.best = make_picture(40, 16);
        fill(tp.best, 0, 0, 40, 16, LABEL);
        // init_timer leaves the best lap as it is, so without this line it would stay 0 instead of
        // meaning that there is none.
        tp.lap_best = NO_BEST_LAP;
        init_timer(&tp);
    }
    // Needed between frames drawn into one buffer: a display hidden in this frame would otherwise
    // still show from the frame before.
    void clear() { fill(fb, 0, 0, 520, 440, 0); }
};

// "01'23\"45" -> glyphs 0 1 10 2 3 11 4 5.
std::vector<int> glyphs_of(const std::string& shown) {
    std::vector<int> g;
    for (const char c : shown) {
        // Anything but the two marks is taken as a digit, so the text must hold nothing else.
        g.push_back(c == '\'' ? 10 : c == '"' ? 11 : c - '0');
    }
    return g;
}

// Ties a time field to the function that draws it and to its place. The row is the top edge and
// the columns are glyph centres, both counted from (100, 100) in the frame buffer.
struct Display {
    const char* name;
    int32_t TIMERWORK::*field;
    void (*print)(WGBITMAP*, const TIMERWORK*);
    int row;
    int columns[8];
    uint8_t base;
    int hight;
};

const Display RUNNING = {"running lap",
                         &TIMERWORK::lap_cont,
                         prn_time32,
                         5,
                         {15, 36, 52, 68, 89, 108, 127, 148},
                         LARGE_BASE,
                         32};
const Display LAST = {"last lap",
                      &TIMERWORK::lap,
                      prn_time16_lap,
                      22,
                      {230, 240, 248, 256, 266, 275, 284, 294},
                      LAST_BASE,
                      16};
// Shares its columns with the last lap but not its rows: this one covers 4 to 19, the other 22 to
// 37, so each can be checked while both are shown.
const Display BEST = {"best lap",
                      &TIMERWORK::lap_best,
                      prn_time16_best,
                      4,
                      {230, 240, 248, 256, 266, 275, 284, 294},
                      BEST_BASE,
                      16};

// Reads the glyphs back at the centre column of each digit, top and bottom row, and checks
// that nothing is drawn just above or below the row.
void expect_shown(const WGBITMAP& fb, const Display& d, const std::string& shown) {
    const std::vector<int> want = glyphs_of(shown);
    for (int i = 0; i < 8; ++i) {
        const int x = d.columns[i] + 100;
        const int top = d.row + 100;
        SCOPED_TRACE(i);
        // The base is part of the expected index, so the right digit taken from the wrong sheet
        // fails as well.
        EXPECT_EQ(pixel(fb, x, top), d.base + want[i]);
        EXPECT_EQ(pixel(fb, x, top + d.hight - 1), d.base + want[i]);
        EXPECT_EQ(pixel(fb, x, top - 1), 0);
        EXPECT_EQ(pixel(fb, x, top + d.hight), 0);
    }
}

// One pixel is enough: whatever the first digit is, its glyph has a nonzero index at this point.
bool visible(const WGBITMAP& fb, const Display& d) {
    return pixel(fb, d.columns[0] + 100, d.row + 100) != 0;
}

// 83456 ms is one minute, 23 seconds and 456 ms, shown as 45 hundredths because the last digit is
// cut, not rounded. Times too long to show differ by display: the running and last laps hold at
// the largest time, while the best lap shows zeros.
TEST(PrnTime, ShowsMinutesSecondsAndHundredths) {
    struct Case {
        const Display* display;
        int32_t t;
        const char* shown;
    };
    const Case cases[] = {
        {&RUNNING, 0, "00'00\"00"},
        {&RUNNING, 59999, "00'59\"99"},
        {&RUNNING, 60000, "01'00\"00"},
        {&RUNNING, 83456, "01'23\"45"},
        {&RUNNING, 5939999, "98'59\"99"},
        {&RUNNING, 6000000, "99'59\"99"},  // 100 minutes holds at the largest time shown
        {&RUNNING, std::numeric_limits<int32_t>::max(), "99'59\"99"},
        {&RUNNING, -1, "00'00\"00"},
        {&LAST, 0, "00'00\"00"},
        {&LAST, 59999, "00'59\"99"},
        {&LAST, 60000, "01'00\"00"},
        {&LAST, 83456, "01'23\"45"},
        {&LAST, 5939999, "98'59\"99"},
        {&LAST, 6000000, "99'59\"99"},
        {&BEST, 83456, "01'23\"45"},
        {&BEST, 5939999, "98'59\"99"},
        {&BEST, NO_BEST_LAP, "00'00\"00"},  // no best lap yet
        {&BEST, 6000000, "00'00\"00"},
        {&BEST, -40, "00'00\"00"},  // a corrupt settings file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display->name) + " " + std::to_string(c.t));
        Clock k;
        k.tp.*(c.display->field) = c.t;
        c.display->print(&k.fb, &k.tp);
        expect_shown(k.fb, *c.display, c.shown);
    }
}

// Each glyph's whole column span of its sheet lands centred on the column. (On the large
// sheet the last column of 9 is the first of the prime.)
TEST(PrnNum, CentresEachGlyphOnItsColumn) {
    struct Sheet {
        void (*print)(WGBITMAP*, int, int, const TIMERWORK*, int);
        WGBITMAP TIMERWORK::*sheet;
        const int* px;
        const int* wide;
        uint8_t base;
        int hight;
    };
    const Sheet sheets[] = {{prn_num32, &TIMERWORK::num_chr32, PX32, WIDE32, LARGE_BASE, 32},
                            {prn_num16_lap, &TIMERWORK::num_chr16_1, PX16, WIDE16, LAST_BASE, 16},
                            {prn_num16_best, &TIMERWORK::num_chr16_2, PX16, WIDE16, BEST_BASE, 16}};
    for (const Sheet& s : sheets) {
        for (int g = 0; g < 12; ++g) {
            SCOPED_TRACE(std::to_string(s.base) + " glyph " + std::to_string(g));
            Clock k;
            s.print(&k.fb, 60, 30, &k.tp, g);
            // The half width is cut to a whole number: the large 1 is 17 wide, so it starts 8
            // columns left of the centre, at 152.
            const int left = 160 - s.wide[g] / 2;
            const WGBITMAP& sheet = k.tp.*(s.sheet);
            for (const int row : {0, s.hight - 1}) {
                const int y = 130 + row;
                // Pins the painted index itself; if both sheet and buffer were empty, the
                // comparison in the loop below would still pass.
                EXPECT_EQ(pixel(k.fb, left, y), s.base + g);
                for (int c = 0; c < s.wide[g]; ++c) {
                    // Compared with the sheet and not with the glyph's index, because the last
                    // column of the large 9 carries the index of glyph 10.
                    EXPECT_EQ(pixel(k.fb, left + c, y), pixel(sheet, s.px[g] + c, row)) << c;
                }
                EXPECT_EQ(pixel(k.fb, left - 1, y), 0);
                EXPECT_EQ(pixel(k.fb, left + s.wide[g], y), 0);
            }
            EXPECT_EQ(pixel(k.fb, left, 129), 0);
            EXPECT_EQ(pixel(k.fb, left, 130 + s.hight), 0);
        }
    }
}

// The 1 is 17 wide, so it runs from 100 + 15 - 8 = 107 to 123, and its 32 rows from 105 to 136.
TEST(PrnNum, LargeOneOnColumn15StartsAtFrameBufferColumn107) {
    Clock k;
    prn_num32(&k.fb, 15, 5, &k.tp, 1);
    EXPECT_EQ(pixel(k.fb, 106, 105), 0);
    EXPECT_EQ(pixel(k.fb, 107, 105), LARGE_BASE + 1);
    EXPECT_EQ(pixel(k.fb, 123, 136), LARGE_BASE + 1);
    EXPECT_EQ(pixel(k.fb, 124, 105), 0);
}

// -1 and 12 lie just outside the valid glyphs 0 to 11, and 1000 lies far past them.
TEST(PrnNum, GlyphOutsideTheSheetDrawsNothing) {
    Clock k;
    for (const int chr : {-1, 12, 1000}) {
        prn_num32(&k.fb, 100, 100, &k.tp, chr);
        prn_num16_lap(&k.fb, 100, 100, &k.tp, chr);
        prn_num16_best(&k.fb, 100, 100, &k.tp, chr);
    }
    EXPECT_TRUE(blank(k.fb));
}

// After a lap with a new best the two small displays blink in turn, then both stay.
TEST(PrnTime, LapAndBestFlashInAlternation) {
    Clock k;
    k.tp.lap = 83456;
    k.tp.lap_best = 83456;
    // The counters start one apart, and until both have run out exactly one of the two small
    // displays may be visible in a frame.
    k.tp.c_lap = 15;
    k.tp.c_best = 16;
    int frames = 0;
    while (k.tp.c_lap != 0 || k.tp.c_best != 0) {
        // Ends the test if the counters never reach 0, which would otherwise loop forever.
        ASSERT_LT(frames, 100);
        k.clear();
        prn_time(&k.fb, &k.tp);
        ++frames;
        SCOPED_TRACE(frames);
        EXPECT_TRUE(visible(k.fb, RUNNING));
        // Read after drawing, since prn_time itself steps the counters. In the last frame both
        // have reached 0 and both displays are drawn, so the alternation no longer applies.
        if (k.tp.c_lap != 0 || k.tp.c_best != 0) {
            EXPECT_NE(visible(k.fb, LAST), visible(k.fb, BEST));
        }
    }
    // 15 then 14..1 twice each: the counters step every second frame.
    EXPECT_EQ(frames, 32);
    EXPECT_TRUE(visible(k.fb, LAST));
    EXPECT_TRUE(visible(k.fb, BEST));
    expect_shown(k.fb, LAST, "01'23\"45");
    expect_shown(k.fb, BEST, "01'23\"45");
}

// The label is 40 by 16 and fills columns 275 to 314 and rows 104 to 119; the four zero checks lie
// one pixel outside each edge.
TEST(PrnTime, DrawsTheBestLabelBesideTheBestTime) {
    Clock k;
    prn_time(&k.fb, &k.tp);
    EXPECT_EQ(pixel(k.fb, 275, 104), LABEL);
    EXPECT_EQ(pixel(k.fb, 314, 119), LABEL);
    EXPECT_EQ(pixel(k.fb, 274, 104), 0);
    EXPECT_EQ(pixel(k.fb, 315, 104), 0);
    EXPECT_EQ(pixel(k.fb, 275, 103), 0);
    EXPECT_EQ(pixel(k.fb, 275, 120), 0);
}

TEST(ContTime, ClampsTheFrameAndSetsTheMotionFactor) {
    struct Case {
        uint32_t o_time, now;
        double time_sel, t_fact;
    };
    // The elapsed time is an unsigned 32-bit difference held between 20 and 100 ms, and the factor
    // is that divided by 40. Across the wrap, 10 - 4294967290 comes out as 16 and is raised to 20;
    // 999 - 1000 comes out as 4294967295 and is cut to 100.
    const Case cases[] = {
        {1000, 1005, 20.0, 0.5},
        {1000, 1040, 40.0, 1.0},
        {1000, 1250, 100.0, 2.5},
        {1000, 1000, 20.0, 0.5},
        {1000, 999, 100.0, 2.5},       // a counter gone backwards is a
                                       // long wait
        {4294967290u, 10, 20.0, 0.5},  // 16 ms across the wrap
        {4294967290u, 50, 56.0, 1.4},  // 56 ms across the wrap
        {0, 3000000000u, 100.0, 2.5},  // a long stay outside the race
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.o_time) + " -> " + std::to_string(c.now));
        TIMERWORK tp{};
        tp.o_time = c.o_time;
        tp.cont_f = 1;
        tp.lap_cont = 1000;
        EXPECT_EQ(cont_time(&tp, c.now), c.time_sel);
        EXPECT_EQ(tp.time_sel, c.time_sel);
        EXPECT_DOUBLE_EQ(tp.t_fact, c.t_fact);
        // The reading is stored as it is even when the step was clamped, so time cut off here is
        // dropped and not carried into the next frame.
        EXPECT_EQ(tp.o_time, c.now);
        // The lap grows by the clamped step, not by the real time that passed.
        EXPECT_EQ(tp.lap_cont, 1000 + static_cast<int32_t>(c.time_sel));
    }
}

// The factor still follows the clock while timing is off, and so does the stored reading. When
// timing starts at 120, the reading of 150 therefore adds 30 ms and not the whole 150.
TEST(ContTime, RunningTimeStandsStillWhileTimingIsOff) {
    TIMERWORK tp{};
    tp.lap_cont = 83456;
    cont_time(&tp, 40);
    cont_time(&tp, 120);
    EXPECT_EQ(tp.lap_cont, 83456);
    EXPECT_DOUBLE_EQ(tp.t_fact, 2.0);
    tp.cont_f = 1;
    cont_time(&tp, 150);
    EXPECT_EQ(tp.lap_cont, 83486);
}

// Only 10 ms of room is left for a 40 ms step; a plain signed addition would overflow.
TEST(ContTime, RunningTimeHoldsAtItsLargestValue) {
    TIMERWORK tp{};
    tp.cont_f = 1;
    tp.lap_cont = std::numeric_limits<int32_t>::max() - 10;
    cont_time(&tp, 40);
    EXPECT_EQ(tp.lap_cont, std::numeric_limits<int32_t>::max());
}

// Every field starts with a value that differs from its expected reset, so both the cleared and
// the kept ones are really tested. flash_s is set to 500 by the call, while the 500 put into
// flash_sw must become 0.
TEST(InitTimer, ClearsTheLapButKeepsClockAndBest) {
    TIMERWORK tp{};
    tp.o_time = 12345;
    tp.time_sel = 40.0;
    tp.t_fact = 1.0;
    tp.lap_best = 83456;
    tp.lap = 90000;
    tp.lap_cont = 70000;
    tp.c_lap = 15;
    tp.c_best = 16;
    tp.flash_sw = 500;
    tp.cont_f = 1;
    init_timer(&tp);
    EXPECT_EQ(tp.o_time, 12345u);
    EXPECT_EQ(tp.time_sel, 40.0);
    EXPECT_EQ(tp.t_fact, 1.0);
    EXPECT_EQ(tp.lap_best, 83456);
    EXPECT_EQ(tp.lap, 0);
    EXPECT_EQ(tp.lap_cont, 0);
    EXPECT_EQ(tp.c_lap, 0);
    EXPECT_EQ(tp.c_best, 0);
    EXPECT_EQ(tp.flash_sw, 0);
    EXPECT_EQ(tp.flash_s, 500);
    EXPECT_EQ(tp.cont_f, 0);
}

}  // namespace
