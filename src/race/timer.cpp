/*
 * Turns clock readings into a bounded frame time and draws the running, last and best lap times.
 * cont_time is called with the current time once per frame and sets t_fact, the factor that scales
 * movement, and adds to lap_cont while cont_f is set. prn_time draws everything and also steps the
 * flash counters, so an extra call in a frame would speed up the flashing. The three times share
 * prn_time_at, which splits the value into glyph numbers and passes them to the printer for the
 * right sheet.
 */
#include "race/timer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "graphics/blit.h"
#include "graphics/frame.h"

namespace {

// Glyphs 0 to 9 are the digits, so a digit is its own index into the px and wide tables; the two
// marks follow.
constexpr int GLYPHS = 12;
constexpr int PRIME = 10;         // after the minutes
constexpr int DOUBLE_PRIME = 11;  // after the seconds

// The sheets have no glyph for a tens-of-minutes digit above 9, so a longer time holds at
// 99'59"99; a negative one (a corrupt settings file) shows as zero.
constexpr int32_t LONGEST_SHOWN = 5999999;

constexpr int DIGIT_COLUMNS = 8;
// Centres of the eight glyphs, not left edges, because put_glyph takes off half of each width.
constexpr int COLUMNS32[DIGIT_COLUMNS] = {15, 36, 52, 68, 89, 108, 127, 148};
constexpr int COLUMNS16[DIGIT_COLUMNS] = {230, 240, 248, 256, 266, 275, 284, 294};
constexpr int ROW_RUNNING = 5;
constexpr int ROW_LAST = 22;
constexpr int ROW_BEST = 4;

using GlyphPrinter = void (*)(WGBITMAP*, int, int, const TIMERWORK*, int);

void put_glyph(WGBITMAP* wgp, int dx, int dy, const WGBITMAP* sheet, const int* px, const int* wide,
               int hight, int chr) {
    // Keeps a number outside the sheet from reading past the px and wide tables.
    if (chr < 0 || chr >= GLYPHS) {
        return;
    }
    PutNum(wgp, dx + VIEW_X - wide[chr] / 2, dy + VIEW_Y, sheet, px[chr], 0, wide[chr], hight);
}

// Minutes, seconds and hundredths; the thousandths digit is dropped, not rounded.
void prn_time_at(WGBITMAP* wgp, const TIMERWORK* tp, int32_t t, int dy, const int* columns,
                 GlyphPrinter put) {
    // For example, 83456 ms gives m = 1, s = 23 and d = 45, drawn as 01'23"45.
    t = std::clamp(t, 0, LONGEST_SHOWN);
    const int32_t m = t / 60000;
    const int32_t lm = m * 60000;
    const int32_t s = (t - lm) / 1000;
    const int32_t ls = s * 1000;
    const int32_t d = (t - lm - ls) / 10;
    const int32_t m10 = m / 10;
    const int32_t s10 = s / 10;
    const int32_t d10 = d / 10;
    const int32_t glyphs[DIGIT_COLUMNS] = {m10,          m - 10 * m10, PRIME, s10,
                                           s - 10 * s10, DOUBLE_PRIME, d10,   d - 10 * d10};
    for (int i = 0; i < DIGIT_COLUMNS; ++i) {
        put(wgp, columns[i], dy, tp, glyphs[i]);
    }
}

bool is_even(int32_t c) {
    return c % 2 == 0;
}

}  // namespace

void init_timer(TIMERWORK* tp) {
    tp->c_best = 0;
    tp->c_lap = 0;
    tp->flash_sw = 0;
    tp->flash_s = 500;
    tp->cont_f = 0;
    tp->lap_cont = 0;
    tp->lap = 0;
}

double cont_time(TIMERWORK* tp, uint32_t now) {
    const uint32_t t_time = now;
    // Unsigned difference: right across the counter's wrap.
    tp->time_sel = static_cast<double>(t_time - tp->o_time);
    // The bounds also apply to the lap clock: a 300 ms stall adds only 100 ms to lap_cont, and a 5
    // ms frame adds 20.
    if (tp->time_sel < 20.0) {
        tp->time_sel = 20.0;
    }
    if (tp->time_sel > 100.0) {
        tp->time_sel = 100.0;
    }
    // A 40 ms frame gives 1, and the bounds above keep the factor between 0.5 and 2.5.
    tp->t_fact = 0.025 * tp->time_sel;
    tp->o_time = t_time;
    if (tp->cont_f != 0) {
        // Held at the largest value rather than overflowing in a race left running for days.
        const int64_t lap_cont = int64_t{tp->lap_cont} + static_cast<int64_t>(tp->time_sel);
        tp->lap_cont =
            static_cast<int32_t>(std::min<int64_t>(lap_cont, std::numeric_limits<int32_t>::max()));
    }
    return tp->time_sel;
}

void prn_num32(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr) {
    static const int px[GLYPHS] = {0, 21, 38, 60, 82, 106, 128, 150, 172, 194, 215, 225};
    static const int wide[GLYPHS] = {21, 17, 22, 22, 23, 21, 22, 22, 21, 22, 10, 15};
    put_glyph(wgp, dx, dy, &tp->num_chr32, px, wide, 32, chr);
}

void prn_num16_lap(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr) {
    static const int px[GLYPHS] = {0, 11, 20, 31, 42, 53, 64, 75, 86, 97, 108, 113};
    static const int wide[GLYPHS] = {10, 7, 9, 9, 10, 10, 10, 10, 10, 10, 4, 7};
    put_glyph(wgp, dx, dy, &tp->num_chr16_1, px, wide, 16, chr);
}

void prn_num16_best(WGBITMAP* wgp, int dx, int dy, const TIMERWORK* tp, int chr) {
    static const int px[GLYPHS] = {0, 11, 20, 31, 42, 53, 64, 75, 86, 97, 108, 113};
    static const int wide[GLYPHS] = {10, 7, 9, 9, 10, 10, 10, 10, 10, 10, 4, 7};
    put_glyph(wgp, dx, dy, &tp->num_chr16_2, px, wide, 16, chr);
}

void prn_time32(WGBITMAP* wgp, const TIMERWORK* tp) {
    prn_time_at(wgp, tp, tp->lap_cont, ROW_RUNNING, COLUMNS32, prn_num32);
}

void prn_time16_lap(WGBITMAP* wgp, const TIMERWORK* tp) {
    prn_time_at(wgp, tp, tp->lap, ROW_LAST, COLUMNS16, prn_num16_lap);
}

void prn_time16_best(WGBITMAP* wgp, const TIMERWORK* tp) {
    // Without a best lap the stored value is NO_BEST_LAP or more, which would otherwise be drawn
    // as a time; zero is shown instead.
    const int32_t best = tp->lap_best < NO_BEST_LAP ? tp->lap_best : 0;
    prn_time_at(wgp, tp, best, ROW_BEST, COLUMNS16, prn_num16_best);
}

void prn_time(WGBITMAP* wgp, TIMERWORK* tp) {
    prn_time32(wgp, tp);
    // The flash is counted in drawn frames: the counters step every second frame.
    tp->flash_sw += tp->flash_s;
    if (tp->flash_sw >= 1000) {
        tp->flash_sw -= 1000;
        // The counters stop at zero, which is even, so a flash ends with its time shown steadily.
        if (tp->c_lap != 0) {
            tp->c_lap -= 1;
        }
        if (tp->c_best != 0) {
            tp->c_best -= 1;
        }
    }
    // An odd count hides the time: a count of 6 blanks it at 5, 3 and 1, two frames each.
    if (is_even(tp->c_lap)) {
        prn_time16_lap(wgp, tp);
    }
    if (is_even(tp->c_best)) {
        prn_time16_best(wgp, tp);
    }
    // Drawn on every call, so this picture stays while the best time beside it flashes.
    PutNum(wgp, 175 + VIEW_X, 4 + VIEW_Y, &tp->best, 0, 0, 40, 16);
}
