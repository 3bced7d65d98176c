// The quadrilateral and parallelogram fills: which pixels each figure writes, which texel
// each takes, the colour key on every kind of write, and reads that stay inside the source.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/texmap.h"
#include "graphics/texmap_raw.h"
#include "pictures.h"

namespace {

constexpr uint8_t BACKGROUND = 255;
constexpr int32_t DEST_WIDE = 256;
constexpr int32_t DEST_HIGHT = 128;

// A pixel the fill must write, and the source texel (picture coordinates) it must take.
struct Written {
    int x, y, col, row;
};

// The source picture: every texel has its own index, so a written pixel names the texel it
// came from. With holes, every third diagonal of texels is index 0 (the key); the patterns
// below put holes on main pixels, on corner pixels and on both pixels of diagonal steps.
struct Source {
    int32_t wide;
    int32_t hight;
    bool holes;

    uint8_t texel(int col, int row) const {
        if (holes && (col + row) % 3 == 0) {
            return 0;
        }
        return static_cast<uint8_t>(1 + col + wide * row);
    }

    WGBITMAP make(int32_t bdir) const {
        WGBITMAP wg = make_picture(wide, hight, bdir);
        for (int row = 0; row < hight; ++row) {
            for (int col = 0; col < wide; ++col) {
                at(wg, col, row) = texel(col, row);
            }
        }
        return wg;
    }
};

// Pixels x0..x1 (either way round) on rows y0..y1 (either way round).
std::vector<Written> block(int x0, int x1, int y0, int y1, const std::function<int(int x)>& col,
                           const std::function<int(int y)>& row) {
    std::vector<Written> out;
    const int dy = y0 <= y1 ? 1 : -1;
    const int dx = x0 <= x1 ? 1 : -1;
    for (int y = y0;; y += dy) {
        for (int x = x0;; x += dx) {
            out.push_back({x, y, col(x), row(y)});
            if (x == x1) {
                break;
            }
        }
        if (y == y1) {
            break;
        }
    }
    return out;
}

// Compares the whole destination with the expected writes on a background of BACKGROUND.
void expect_picture(const WGBITMAP& dst, const Source& src, const std::vector<Written>& expected,
                    bool keyed) {
    std::vector<int> want(DEST_WIDE * DEST_HIGHT, BACKGROUND);
    for (const Written& w : expected) {
        const uint8_t v = src.texel(w.col, w.row);
        if (!keyed || v != 0) {
            want[w.y * DEST_WIDE + w.x] = v;
        }
    }
    int mismatches = 0;
    for (int y = 0; y < DEST_HIGHT; ++y) {
        for (int x = 0; x < DEST_WIDE; ++x) {
            const int got = at(dst, x, y);
            if (got != want[y * DEST_WIDE + x] && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got << ", want "
                              << want[y * DEST_WIDE + x];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct QuadCase {
    std::string name;
    int m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y;
    int sx, sy, swide, shight;
    bool at_right_edge;  // the rectangle ends at the source picture's right edge
    std::vector<Written> expected;
};

// One span from a to b: m2 and s2 lie one row below m1 and s1, so n = 1.
QuadCase span(const std::string& name, int ax, int ay, int bx, int by, int swide,
              std::vector<Written> expected) {
    return {name, ax, ay, ax, ay + 1, bx, by, bx, by + 1, 0, 0, swide, 1, false, expected};
}

std::vector<QuadCase> quad_cases() {
    const auto minus10 = [](int v) { return v - 10; };
    return {
        {"texture 20x10 on 20x10", 10, 10, 10, 20, 30, 10, 30, 20, 0, 0, 20, 10, false,
         block(11, 30, 10, 19, minus10, minus10)},
        {"texture 40x5 skips columns and repeats rows", 10, 10, 10, 20, 30, 10, 30, 20, 0, 0, 40, 5,
         false,
         block(
             11, 30, 10, 19, [](int x) { return 2 * (x - 10); },
             [](int y) { return (y - 10) / 2; })},
        {"texture 10x5 at (2, 3) repeats columns and reads column sx", 10, 10, 10, 20, 30, 10, 30,
         20, 2, 3, 10, 5, false,
         block(
             11, 30, 10, 19, [](int x) { return 2 + (x - 10) / 2; },
             [](int y) { return 3 + (y - 10) / 2; })},
        {"spans drawn right to left", 30, 10, 30, 20, 10, 10, 10, 20, 0, 0, 20, 10, false,
         block(
             29, 10, 10, 19, [](int x) { return 30 - x; }, minus10)},
        {"sweep bottom to top", 10, 20, 10, 10, 30, 20, 30, 10, 0, 0, 20, 10, false,
         block(11, 30, 20, 11, minus10, [](int y) { return 20 - y; })},
        {"rectangle at the right edge takes the last column", 10, 10, 10, 20, 30, 10, 30, 20, 0, 0,
         20, 10, true,
         block(
             11, 30, 10, 19, [](int x) { return x == 30 ? 19 : x - 10; }, minus10)},
        {"offset rectangle at the right edge", 10, 10, 10, 20, 25, 10, 25, 20, 5, 0, 15, 10, true,
         block(
             11, 25, 10, 19, [](int x) { return x == 25 ? 19 : x - 5; }, minus10)},
        {"both edges one point: n = 0", 50, 50, 50, 50, 60, 50, 60, 50, 0, 0, 20, 10, false, {}},
        {"every span of zero length", 50, 50, 50, 60, 50, 50, 50, 60, 0, 0, 20, 10, false, {}},
        span("diagonal span writes two pixels a step", 10, 10, 14, 14, 4,
             {{10, 11, 1, 0},
              {11, 11, 1, 0},
              {11, 12, 2, 0},
              {12, 12, 2, 0},
              {12, 13, 3, 0},
              {13, 13, 3, 0},
              {13, 14, 4, 0},
              {14, 14, 4, 0}}),
        span("x-major span whose fraction never carries", 10, 10, 13, 11, 3,
             {{11, 10, 1, 0}, {12, 10, 2, 0}, {13, 10, 3, 0}}),
        span("x-major span with a corner pixel", 10, 10, 14, 11, 4,
             {{11, 10, 1, 0}, {12, 10, 2, 0}, {13, 10, 3, 0}, {13, 11, 3, 0}, {14, 11, 4, 0}}),
        // Holes (columns 3, 6, 9, 12) fall on corner pixels inside the span and just before
        // steps that do not carry.
        span("x-major span with three corner pixels", 10, 10, 22, 13, 12,
             {{11, 10, 1, 0},
              {12, 10, 2, 0},
              {13, 10, 3, 0},
              {13, 11, 3, 0},
              {14, 11, 4, 0},
              {15, 11, 5, 0},
              {16, 11, 6, 0},
              {17, 11, 7, 0},
              {17, 12, 7, 0},
              {18, 12, 8, 0},
              {19, 12, 9, 0},
              {20, 12, 10, 0},
              {21, 12, 11, 0},
              {21, 13, 11, 0},
              {22, 13, 12, 0}}),
        span("y-major span with a corner pixel", 10, 10, 11, 14, 4,
             {{10, 11, 1, 0}, {10, 12, 2, 0}, {10, 13, 3, 0}, {11, 13, 3, 0}, {11, 14, 4, 0}}),
    };
}

enum class Mode { Opaque, Keyed, OpaqueWithHoles };

const char* mode_name(Mode m) {
    switch (m) {
        case Mode::Opaque:
            return "Q_TexMap_h";
        case Mode::Keyed:
            return "Q_TexMap, holes";
        case Mode::OpaqueWithHoles:
            return "Q_TexMap_h, holes";
    }
    return "";
}

TEST(QuadFill, CasesInEveryDirectionAndMode) {
    for (const QuadCase& c : quad_cases()) {
        for (Mode mode : {Mode::Opaque, Mode::Keyed, Mode::OpaqueWithHoles}) {
            for (int32_t ddir : {BOTTOM_UP, TOP_DOWN}) {
                for (int32_t sdir : {BOTTOM_UP, TOP_DOWN}) {
                    SCOPED_TRACE(c.name + " / " + mode_name(mode) + " / dest " +
                                 std::to_string(ddir) + " / source " + std::to_string(sdir));
                    const Source src{c.sx + c.swide + (c.at_right_edge ? 0 : 1), c.sy + c.shight,
                                     mode != Mode::Opaque};
                    ASSERT_LE(src.wide * src.hight, 254) << "texels must have their own index";
                    const WGBITMAP s = src.make(sdir);
                    WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, ddir, BACKGROUND);
                    if (mode == Mode::Keyed) {
                        Q_TexMap(&d, c.m1x, c.m1y, c.m2x, c.m2y, c.s1x, c.s1y, c.s2x, c.s2y, &s,
                                 c.sx, c.sy, c.swide, c.shight);
                    } else {
                        Q_TexMap_h(&d, c.m1x, c.m1y, c.m2x, c.m2y, c.s1x, c.s1y, c.s2x, c.s2y, &s,
                                   c.sx, c.sy, c.swide, c.shight);
                    }
                    expect_picture(d, src, c.expected, mode == Mode::Keyed);
                }
            }
        }
    }
}

// A span 200 wide and 101 high: its 16-bit minor fraction carries on step 101, where an
// 8-bit one would not yet.
TEST(QuadFill, SpanMinorFractionIsSixteenBits) {
    const Source src{201, 1, false};
    const WGBITMAP s = src.make(BOTTOM_UP);
    WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, BOTTOM_UP, BACKGROUND);
    Q_TexMap_h(&d, 10, 10, 10, 11, 210, 111, 210, 112, &s, 0, 0, 200, 1);
    EXPECT_EQ(at(d, 110, 60), src.texel(100, 0));
    EXPECT_EQ(at(d, 110, 61), src.texel(100, 0));  // the corner pixel
    EXPECT_EQ(at(d, 111, 61), src.texel(101, 0));
    EXPECT_EQ(at(d, 111, 60), BACKGROUND);
}

struct ParallelogramCase {
    std::string name;
    int ox, oy, mvx, mvy, svx, svy;
    int swide, shight;
    bool at_right_edge;
    std::vector<Written> expected;
};

std::vector<ParallelogramCase> parallelogram_cases() {
    const auto minus100 = [](int v) { return v - 100; };
    // Rows advancing 5 down and 3 right: fraction 153, carries after rows 1 and 3.
    std::vector<Written> sheared;
    const int starts[] = {100, 100, 101, 101, 102};
    for (int y = 100; y <= 104; ++y) {
        const int r = starts[y - 100];
        for (int x = r + 1; x <= r + 10; ++x) {
            sheared.push_back({x, y, x - r, y - 100});
        }
    }
    return {
        {"10x5 texture on 10x5", 100, 100, 110, 100, 100, 105, 10, 5, false,
         block(101, 110, 100, 104, minus100, minus100)},
        {"sheared rows", 100, 100, 110, 100, 103, 105, 10, 5, false, sheared},
        {"texture at the right edge takes the last column", 100, 100, 110, 100, 100, 105, 10, 5,
         true,
         block(
             101, 110, 100, 104, [](int x) { return x == 110 ? 9 : x - 100; }, minus100)},
        {"zero row vector", 100, 100, 100, 100, 100, 105, 10, 5, false, {}},
        {"zero advance vector", 100, 100, 110, 100, 100, 100, 10, 5, false, {}},
    };
}

TEST(ParallelogramFill, CasesInEveryDirectionWithAndWithoutKey) {
    for (const ParallelogramCase& c : parallelogram_cases()) {
        for (bool holes : {false, true}) {
            for (int32_t ddir : {BOTTOM_UP, TOP_DOWN}) {
                for (int32_t sdir : {BOTTOM_UP, TOP_DOWN}) {
                    SCOPED_TRACE(c.name + (holes ? " / holes" : "") + " / dest " +
                                 std::to_string(ddir) + " / source " + std::to_string(sdir));
                    const Source src{c.swide + (c.at_right_edge ? 0 : 1), c.shight, holes};
                    const WGBITMAP s = src.make(sdir);
                    WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, ddir, BACKGROUND);
                    P_TexMap(&d, c.ox, c.oy, c.mvx, c.mvy, c.svx, c.svy, &s, 0, 0, c.swide,
                             c.shight);
                    expect_picture(d, src, c.expected, true);
                }
            }
        }
    }
}

// The same 200 x 101 line as a parallelogram row: its 8-bit fraction carries on step 102,
// not 101, so step 101 stays on row 60 and no corner pixel goes below it.
TEST(ParallelogramFill, RowMinorFractionIsEightBits) {
    const Source src{201, 1, false};
    const WGBITMAP s = src.make(BOTTOM_UP);
    WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, BOTTOM_UP, BACKGROUND);
    P_TexMap(&d, 10, 10, 210, 111, 10, 11, &s, 0, 0, 200, 1);
    EXPECT_EQ(at(d, 111, 60), src.texel(101, 0));
    EXPECT_EQ(at(d, 110, 61), BACKGROUND);
    EXPECT_EQ(at(d, 111, 61), src.texel(101, 0));  // the corner pixel of step 102
}

TEST(ParallelogramFill, CountsAreSixteenBits) {
    // One pixel per row, rows one byte apart: 65535 rows fit, 65536 do not.
    std::vector<uint8_t> dst(65536 + 2, 0);
    const uint8_t texel[2] = {7, 7};
    PTMAP(dst.data(), texel, 1, 0, 0, 0, 1, 0, 0, 65536, 1, 1, 0, 2);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 7), 0);
    PTMAP(dst.data(), texel, 1, 0, 0, 0, 1, 0, 0, 65535, 1, 1, 0, 2);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 7), 65535);
}

// Calls whose figure leaves the destination or whose rectangle leaves the source.
TEST(TexMapWrappers, CallsOutsideThePicturesDrawNothing) {
    struct Call {
        const char* name;
        int x0, y0, x1, y1;  // m1 and s2 (quadrilateral), o and mv + sv - o (parallelogram)
        int sx, sy, swide, shight;
    };
    const Call calls[] = {
        {"corner left of the picture", -1, 10, 20, 20, 0, 0, 8, 8},
        {"corner right of the picture", 10, 10, DEST_WIDE, 20, 0, 0, 8, 8},
        {"corner below the picture", 10, 10, 20, DEST_HIGHT, 0, 0, 8, 8},
        {"rectangle past the source's right edge", 10, 10, 20, 20, 1, 0, 8, 8},
        {"rectangle past the source's last row", 10, 10, 20, 20, 0, 1, 8, 8},
        {"negative source column", 10, 10, 20, 20, -1, 0, 8, 8},
        {"negative width", 10, 10, 20, 20, 4, 0, -2, 8},
        {"negative height", 10, 10, 20, 20, 0, 4, 8, -2},
    };
    const WGBITMAP s = make_picture(8, 8, BOTTOM_UP, 9);
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, BOTTOM_UP, BACKGROUND);
        Q_TexMap(&d, c.x0, c.y0, c.x0, c.y1, c.x1, c.y0, c.x1, c.y1, &s, c.sx, c.sy, c.swide,
                 c.shight);
        Q_TexMap_h(&d, c.x0, c.y0, c.x0, c.y1, c.x1, c.y0, c.x1, c.y1, &s, c.sx, c.sy, c.swide,
                   c.shight);
        P_TexMap(&d, c.x0, c.y0, c.x1, c.y0, c.x0, c.y1, &s, c.sx, c.sy, c.swide, c.shight);
        expect_picture(d, Source{8, 8, false}, {}, false);
    }
    WGBITMAP empty{};
    WGBITMAP d = make_picture(DEST_WIDE, DEST_HIGHT, BOTTOM_UP, BACKGROUND);
    EXPECT_EQ(Q_TexMap(&empty, 0, 0, 0, 4, 4, 0, 4, 4, &s, 0, 0, 8, 8), 0);
    EXPECT_EQ(Q_TexMap_h(&d, 0, 0, 0, 4, 4, 0, 4, 4, &empty, 0, 0, 8, 8), 0);
    expect_picture(d, Source{8, 8, false}, {}, false);
}

}  // namespace
