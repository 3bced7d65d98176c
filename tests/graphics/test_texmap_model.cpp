// The fills against a plain model of the same stepping, written on picture coordinates with
// one accumulator per stepper and a branch on every carry, over many random figures. The
// fills keep their loop state differently (a combined texel word, corner writes without a
// branch, a loop of their own for spans that never carry); the pixels must not differ.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/texmap.h"
#include "pictures.h"

namespace {

constexpr int MODEL_WIDE = 160;
constexpr int MODEL_HIGHT = 120;

// An 8-bit stepper: whole part and fraction, carry on reaching 256.
struct ModelStepper {
    int q = 0;
    int r = 0;
    int acc = 0;

    ModelStepper(int distance, int steps) {
        const int f = distance * 256 / steps;
        q = f / 256;
        r = f % 256;
    }
    int step() {
        acc += r;
        if (acc >= 256) {
            acc -= 256;
            return q + 1;
        }
        return q;
    }
};

int sign(int d) {
    return d < 0 ? -1 : 1;
}

struct Model {
    int wide = MODEL_WIDE;
    int hight = MODEL_HIGHT;
    std::vector<int> pixels = std::vector<int>(wide * hight, -1);
    const WGBITMAP* src;
    int sx;
    int swide;
    bool keyed;

    void write(int x, int y, int v) {
        if (!keyed || v != 0) {
            pixels[y * wide + x] = v;
        }
    }

    // The column one past a rectangle at the picture's right edge reads the last column.
    int texel(int col, int row) const {
        const int x = std::min(sx + col, src->InfoHeader.biWidth - 1);
        return at(*src, x, row);
    }

    // A line from (x, y) of count steps; minor_bits 16 for a span, 8 for a parallelogram row.
    void line(int x, int y, int ex, int ey, int row, int minor_bits) {
        const int ax = std::abs(ex);
        const int ay = std::abs(ey);
        if (ax == 0 && ay == 0) {
            return;
        }
        const int count = std::max(ax, ay);
        ModelStepper cols(swide, count);
        int col = 0;
        int v = 0;
        if (ax == ay) {
            for (int k = 0; k < count; ++k) {
                y += sign(ey);
                col += cols.step();
                v = texel(col, row);
                write(x, y, v);
                x += sign(ex);
                write(x, y, v);
            }
            return;
        }
        const bool x_major = ay < ax;
        const int64_t one = int64_t{1} << minor_bits;
        const int64_t g = (x_major ? ay : ax) * one / count;
        int64_t a = 0;
        for (int k = 0; k < count; ++k) {
            a += g;
            if (a >= one) {
                a -= one;
                (x_major ? y : x) += x_major ? sign(ey) : sign(ex);
                write(x, y, v);
            }
            (x_major ? x : y) += x_major ? sign(ex) : sign(ey);
            col += cols.step();
            v = texel(col, row);
            write(x, y, v);
        }
    }

    void quad(int m1x, int m1y, int m2x, int m2y, int s1x, int s1y, int s2x, int s2y, int sy,
              int shight) {
        const int dmx = m2x - m1x;
        const int dmy = m2y - m1y;
        const int dsx = s2x - s1x;
        const int dsy = s2y - s1y;
        const int n = std::max({std::abs(dmx), std::abs(dmy), std::abs(dsx), std::abs(dsy)});
        if (n == 0) {
            return;
        }
        ModelStepper mx(std::abs(dmx), n), my(std::abs(dmy), n);
        ModelStepper qx(std::abs(dsx), n), qy(std::abs(dsy), n);
        ModelStepper rows(shight, n);
        int ax = m1x, ay = m1y, bx = s1x, by = s1y, row = sy;
        for (int i = 0; i < n; ++i) {
            line(ax, ay, bx - ax, by - ay, row, 16);
            ax += sign(dmx) * mx.step();
            ay += sign(dmy) * my.step();
            bx += sign(dsx) * qx.step();
            by += sign(dsy) * qy.step();
            row += rows.step();
        }
    }

    void parallelogram(int ox, int oy, int mvx, int mvy, int svx, int svy, int sy, int shight) {
        const int ax = svx - ox;
        const int ay = svy - oy;
        if ((ax == 0 && ay == 0) || (mvx == ox && mvy == oy)) {
            return;
        }
        const int count = std::max(std::abs(ax), std::abs(ay));
        const bool x_main = std::abs(ay) < std::abs(ax);
        const int fs =
            std::abs(ax) == std::abs(ay) ? 0 : (x_main ? std::abs(ay) : std::abs(ax)) * 256 / count;
        ModelStepper rows(shight, count);
        int acc = 0;
        int x = ox, y = oy, row = sy;
        for (int i = 0; i < count; ++i) {
            line(x, y, mvx - ox, mvy - oy, row, 8);
            acc += fs;
            const bool carry = acc >= 256;
            acc %= 256;
            if (std::abs(ax) == std::abs(ay)) {
                x += sign(ax);
                y += sign(ay);
            } else if (x_main) {
                x += sign(ax);
                y += carry ? sign(ay) : 0;
            } else {
                y += sign(ay);
                x += carry ? sign(ax) : 0;
            }
            row += rows.step();
        }
    }
};

WGBITMAP random_source(std::mt19937& rng, int32_t wide, int32_t hight, int32_t bdir) {
    WGBITMAP wg = make_picture(wide, hight, bdir);
    std::uniform_int_distribution<int> index(0, 255);
    for (int y = 0; y < hight; ++y) {
        for (int x = 0; x < wide; ++x) {
            const int v = index(rng);
            at(wg, x, y) = static_cast<uint8_t>(v < 64 ? 0 : v);  // a quarter are the key
        }
    }
    return wg;
}

void expect_same(const WGBITMAP& d, const Model& m, const std::string& what) {
    for (int y = 0; y < m.hight; ++y) {
        for (int x = 0; x < m.wide; ++x) {
            const int want = m.pixels[y * m.wide + x];
            const int got = at(d, x, y);
            if (got != (want < 0 ? 7 : want)) {
                FAIL() << what << ": pixel (" << x << ", " << y << ") is " << got << ", want "
                       << want;
            }
        }
    }
}

// Small figures (so that spans of every slope turn up) and large ones, anywhere in the
// destination; rectangles anywhere in the source, often against its right edge.
struct RandomFigure {
    std::mt19937 rng{2024};

    int coord(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(rng); }
    int near(int c, int spread, int limit) {
        const int v = c + std::uniform_int_distribution<int>(-spread, spread)(rng);
        return std::clamp(v, 0, limit - 1);
    }
};

// Figure i: corners within spread of one another anywhere in the destination, over a
// rectangle of a 61 x 37 source that reaches its right edge in every fourth figure.
struct RandomQuad {
    int m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y;
    WGBITMAP src;
    int sx, sy, swide, shight;
};

RandomQuad random_quad(RandomFigure& r, int i, int spread) {
    RandomQuad q{};
    q.m1x = r.coord(MODEL_WIDE);
    q.m1y = r.coord(MODEL_HIGHT);
    q.m2x = r.near(q.m1x, spread, MODEL_WIDE);
    q.m2y = r.near(q.m1y, spread, MODEL_HIGHT);
    q.s1x = r.near(q.m1x, spread, MODEL_WIDE);
    q.s1y = r.near(q.m1y, spread, MODEL_HIGHT);
    q.s2x = r.near(q.s1x, spread, MODEL_WIDE);
    q.s2y = r.near(q.s1y, spread, MODEL_HIGHT);
    q.src = random_source(r.rng, 61, 37, i % 2 == 0 ? BOTTOM_UP : TOP_DOWN);
    q.sx = r.coord(61);
    q.swide = i % 4 == 0 ? 61 - q.sx : r.coord(61 - q.sx + 1);
    q.sy = r.coord(37);
    q.shight = r.coord(37 - q.sy + 1);
    return q;
}

// Through the plain fills, or through the windowed ones when a window is given.
void fill(WGBITMAP* d, const RandomQuad& q, bool keyed, const KeptWindow* kept = nullptr) {
    if (kept == nullptr) {
        (keyed ? Q_TexMap : Q_TexMap_h)(d, q.m1x, q.m1y, q.m2x, q.m2y, q.s1x, q.s1y, q.s2x, q.s2y,
                                        &q.src, q.sx, q.sy, q.swide, q.shight);
    } else {
        (keyed ? Q_TexMap_kept : Q_TexMap_h_kept)(d, *kept, q.m1x, q.m1y, q.m2x, q.m2y, q.s1x,
                                                  q.s1y, q.s2x, q.s2y, &q.src, q.sx, q.sy, q.swide,
                                                  q.shight);
    }
}

TEST(TexMapModel, QuadrilateralsMatchThePlainModel) {
    RandomFigure r;
    for (int i = 0; i < 3000; ++i) {
        const RandomQuad q = random_quad(r, i, i % 3 == 0 ? 150 : 12);
        const bool keyed = i % 2 == 1;
        WGBITMAP d = make_picture(MODEL_WIDE, MODEL_HIGHT, i % 4 < 2 ? BOTTOM_UP : TOP_DOWN, 7);
        fill(&d, q, keyed);
        Model m{.src = &q.src, .sx = q.sx, .swide = q.swide, .keyed = keyed};
        m.quad(q.m1x, q.m1y, q.m2x, q.m2y, q.s1x, q.s1y, q.s2x, q.s2y, q.sy, q.shight);
        expect_same(d, m, "figure " + std::to_string(i));
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(TexMapModel, ParallelogramsMatchThePlainModel) {
    RandomFigure r;
    int drawn = 0;
    while (drawn < 1500) {
        const int spread = drawn % 3 == 0 ? 70 : 12;
        const int ox = r.coord(MODEL_WIDE), oy = r.coord(MODEL_HIGHT);
        const int mvx = r.near(ox, spread, MODEL_WIDE), mvy = r.near(oy, spread, MODEL_HIGHT);
        const int svx = r.near(ox, spread, MODEL_WIDE), svy = r.near(oy, spread, MODEL_HIGHT);
        const int fx = mvx + svx - ox, fy = mvy + svy - oy;
        if (fx < 0 || fx >= MODEL_WIDE || fy < 0 || fy >= MODEL_HIGHT) {
            continue;
        }
        const WGBITMAP src = random_source(r.rng, 45, 29, drawn % 2 == 0 ? BOTTOM_UP : TOP_DOWN);
        const int sx = r.coord(45);
        const int swide = drawn % 4 == 0 ? 45 - sx : r.coord(45 - sx + 1);
        const int sy = r.coord(29);
        const int shight = r.coord(29 - sy + 1);
        WGBITMAP d = make_picture(MODEL_WIDE, MODEL_HIGHT, drawn % 4 < 2 ? BOTTOM_UP : TOP_DOWN, 7);
        P_TexMap(&d, ox, oy, mvx, mvy, svx, svy, &src, sx, sy, swide, shight);
        Model m{.src = &src, .sx = sx, .swide = swide, .keyed = true};
        m.parallelogram(ox, oy, mvx, mvy, svx, svy, sy, shight);
        expect_same(d, m, "figure " + std::to_string(drawn));
        if (HasFatalFailure()) {
            return;
        }
        ++drawn;
    }
}

// A caller that keeps only a window of the destination: inside it the windowed fill must
// match the plain one pixel for pixel. The windows cut through the figures at every side,
// and some are empty.
TEST(TexMapModel, WindowedQuadrilateralsMatchThePlainFillInsideTheWindow) {
    RandomFigure r;
    for (int i = 0; i < 3000; ++i) {
        const RandomQuad q = random_quad(r, i, i % 3 == 0 ? 150 : 30);
        const int x0 = r.near(q.m1x, 20, MODEL_WIDE), y0 = r.near(q.m1y, 20, MODEL_HIGHT);
        const KeptWindow kept = {x0, y0, r.near(x0 + 20, 20, MODEL_WIDE + 1),
                                 r.near(y0 + 20, 20, MODEL_HIGHT + 1)};
        const bool keyed = i % 2 == 1;
        const int32_t bdir = i % 4 < 2 ? BOTTOM_UP : TOP_DOWN;
        WGBITMAP plain = make_picture(MODEL_WIDE, MODEL_HIGHT, bdir, 7);
        WGBITMAP windowed = make_picture(MODEL_WIDE, MODEL_HIGHT, bdir, 7);
        fill(&plain, q, keyed);
        fill(&windowed, q, keyed, &kept);
        for (int y = kept.y0; y < kept.y1; ++y) {
            for (int x = kept.x0; x < kept.x1; ++x) {
                if (at(windowed, x, y) != at(plain, x, y)) {
                    FAIL() << "figure " << i << ": pixel (" << x << ", " << y << ") is "
                           << int{at(windowed, x, y)} << ", want " << int{at(plain, x, y)};
                }
            }
        }
    }
}

// Lines and edges of more than 1024 steps, lines of a few steps over rectangles hundreds of
// texels wide, and everything between, on a destination wider than any line of the small
// figures above.
TEST(TexMapModel, LargeFiguresMatchThePlainModel) {
    constexpr int WIDE = 1400;
    constexpr int HIGHT = 700;
    constexpr int SRC_WIDE = 700;
    constexpr int SRC_HIGHT = 40;
    RandomFigure r;
    const WGBITMAP src = random_source(r.rng, SRC_WIDE, SRC_HIGHT, BOTTOM_UP);
    for (int i = 0; i < 80; ++i) {
        // Thin bands (few long spans), short spans (s1 next to m1) and large figures.
        const int edge = i % 3 == 0 ? WIDE : 6;
        const int across = i % 4 == 1 ? 6 : WIDE;
        const int m1x = r.coord(WIDE), m1y = r.coord(HIGHT);
        const int m2x = r.near(m1x, edge, WIDE), m2y = r.near(m1y, edge, HIGHT);
        const int s1x = r.near(m1x, across, WIDE), s1y = r.near(m1y, across / 4, HIGHT);
        const int s2x = r.near(s1x, edge, WIDE), s2y = r.near(s1y, edge, HIGHT);
        const int sx = r.coord(SRC_WIDE);
        const int swide = i % 2 == 0 ? SRC_WIDE - sx : r.coord(SRC_WIDE - sx + 1);
        const int sy = r.coord(SRC_HIGHT);
        const int shight = r.coord(SRC_HIGHT - sy + 1);
        const bool keyed = i % 2 == 1;
        WGBITMAP d = make_picture(WIDE, HIGHT, i % 4 < 2 ? BOTTOM_UP : TOP_DOWN, 7);
        Model m{
            .wide = WIDE, .hight = HIGHT, .src = &src, .sx = sx, .swide = swide, .keyed = keyed};
        if (i % 5 == 4) {
            const int fx = m2x + s1x - m1x, fy = m2y + s1y - m1y;
            if (fx < 0 || fx >= WIDE || fy < 0 || fy >= HIGHT) {
                continue;
            }
            P_TexMap(&d, m1x, m1y, s1x, s1y, m2x, m2y, &src, sx, sy, swide, shight);
            m.keyed = true;
            m.parallelogram(m1x, m1y, s1x, s1y, m2x, m2y, sy, shight);
        } else if (keyed) {
            Q_TexMap(&d, m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y, &src, sx, sy, swide, shight);
            m.quad(m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y, sy, shight);
        } else {
            Q_TexMap_h(&d, m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y, &src, sx, sy, swide, shight);
            m.quad(m1x, m1y, m2x, m2y, s1x, s1y, s2x, s2y, sy, shight);
        }
        expect_same(d, m, "figure " + std::to_string(i));
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
