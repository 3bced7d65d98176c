#include "graphics/texmap.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "graphics/texmap_raw.h"
#include "math/reciprocal.h"

namespace {

constexpr uint32_t COUNT_LIMIT_16 = 65535;

// The sign of a difference as a mask: all ones when it is negative. The helpers compute
// from it rather than branch on it: across the lines of a sweep a branch on a sign is
// mispredicted often enough to cost more than the arithmetic.
inline uint32_t sign_mask(int32_t d) {
    return static_cast<uint32_t>(d >> 31);
}

inline uint32_t magnitude(int32_t d) {
    const uint32_t m = sign_mask(d);
    return (static_cast<uint32_t>(d) ^ m) - m;
}

// A difference of 0 counts as positive.
inline int32_t direction(int32_t d) {
    return static_cast<int32_t>(sign_mask(d) | 1);
}

// Spreads a distance over c steps: whole part q and 8-bit fraction r, with an 8-bit
// accumulator whose overflow adds one more unit to a step. The fraction and the accumulator
// sit in the top byte of 32-bit words, so that the overflow is the carry out of an add.
struct Stepper {
    uint32_t q;
    uint32_t r;
    uint32_t acc;
};

Stepper make_stepper(uint32_t distance, uint32_t c) {
    const uint64_t f = divide_shifted(distance, 8, c);
    return {static_cast<uint32_t>(f >> 8), static_cast<uint32_t>(f << 24), 0};
}

inline uint32_t step(Stepper* s) {
    return s->q + __builtin_add_overflow(s->acc, s->r, &s->acc);
}

// A stepper for a signed difference no larger than its step count, so that every step
// advances 0 or 1 unit; the unit carries the difference's sign.
struct EdgeStepper {
    Stepper s;
    int32_t dir;
};

inline int32_t step(EdgeStepper* e) {
    return -static_cast<int32_t>(step(&e->s)) & e->dir;
}

// One drawn line (a span of the quadrilateral, a row of the parallelogram). Its start pixel
// is not written; each of the count steps moves one major step, plus one minor step when
// the minor fraction carries, and writes a pixel.
struct Line {
    intptr_t major;  // on a diagonal: one row
    intptr_t minor;  // on a diagonal: one pixel sideways
    uint32_t g;      // minor fraction in the upper 16 bits of a 32-bit accumulator
    uint32_t count;
    bool diagonal;
    // The texel stepper: whole part q and 8-bit fraction r, the fraction in the top byte of
    // a 32-bit accumulator so that its carry out is the 8-bit accumulator's. After k steps
    // the texel pointer has moved k * q + floor(k * r / 256) columns.
    uintptr_t q;
    uint32_t r;
    uint32_t last;  // column of the last step, kept readable
};

// minor_bits is the width of the minor fraction: 16 for the quadrilateral's spans, 8 for
// the parallelogram's rows. An 8-bit fraction in the top byte of the 16-bit accumulator
// carries at exactly the same steps.
inline Line make_line(int32_t ex, int32_t ey, intptr_t d_bwide, int32_t swide, int32_t s_cols,
                      uint32_t minor_bits) {
    const uint32_t ax = magnitude(ex);
    const uint32_t ay = magnitude(ey);
    const intptr_t x_step = direction(ex);
    const intptr_t y_step = direction(ey) * d_bwide;
    Line l{};
    uint32_t minor_distance = 0;
    if (ay < ax) {
        l.count = ax;
        l.major = x_step;
        l.minor = y_step;
        minor_distance = ay;
    } else {
        l.count = ay;
        l.major = y_step;
        l.minor = x_step;
        minor_distance = ax;
        l.diagonal = ax == ay;
    }
    if (l.count == 0) {
        return l;
    }
    if (!l.diagonal) {
        const uint64_t fraction = divide_fraction(minor_distance, minor_bits, l.count);
        l.g = static_cast<uint32_t>(fraction << (32 - minor_bits));
    }
    const uint32_t f =
        static_cast<uint32_t>(divide_shifted(static_cast<uint32_t>(swide), 8, l.count));
    l.q = f >> 8;
    l.r = f << 24;
    const uint64_t last = (static_cast<uint64_t>(l.count) * f) >> 8;
    l.last = static_cast<uint32_t>(std::min<uint64_t>(last, static_cast<uint32_t>(s_cols - 1)));
    return l;
}

// One texel step: an add and an add with carry.
inline const uint8_t* next_texel(const uint8_t* t, uint32_t* acc, uint32_t r, uintptr_t q) {
    return t + q + __builtin_add_overflow(*acc, r, acc);
}

// A keyed write: the key, and a byte of the caller's own that takes the texels of the key.
struct Key {
    uint8_t index;
    uint8_t* scratch;
};

// A texel of the key goes to the scratch byte instead of the pixel. The address is
// selected, not branched on: where see-through texels alternate with others, a branch on
// every texel is often mispredicted. GCC turns the select back into a branch, so on x86-64
// the conditional move is written out.
inline uint8_t* keyed_address(uint8_t* p, uint8_t v, Key key) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("cmpb %[index], %[v]\n\t"
        "cmove %[scratch], %[p]"
        : [p] "+r"(p)
        : [v] "q"(v), [index] "q"(key.index), [scratch] "r"(key.scratch)
        : "cc");
    return p;
#else
    return v == key.index ? key.scratch : p;
#endif
}

template <bool Keyed>
inline void put(uint8_t* p, uint8_t v, Key key) {
    *(Keyed ? keyed_address(p, v, key) : p) = v;
}

// Each diagonal step writes two pixels with the same texel: one row on, then one sideways.
// The loops work on local copies of the line and the key: the byte stores could alias
// their fields.
template <bool Keyed>
[[gnu::always_inline]] inline void draw_diagonal(uint8_t* p, const uint8_t* s, const Line& l,
                                                 Key key) {
    const intptr_t row = l.major;
    const intptr_t side = l.minor;
    const uintptr_t q = l.q;
    const uint32_t r = l.r;
    const uint8_t* t = s;
    uint32_t acc = 0;
    for (uint32_t k = l.count - 1; k != 0; --k) {
        p += row;
        t = next_texel(t, &acc, r, q);
        const uint8_t v = *t;
        put<Keyed>(p, v, key);
        p += side;
        put<Keyed>(p, v, key);
    }
    p += row;
    const uint8_t v = s[l.last];
    put<Keyed>(p, v, key);
    p += side;
    put<Keyed>(p, v, key);
}

// On a carry of the minor fraction the pixel after the minor step is filled with the
// previous texel, so that the line stays 4-connected. The first step cannot carry.
//
// The corner write is made on every step after the first, without a branch: when the
// fraction does not carry, the pointer has not moved and the write puts the previous texel
// once more on the pixel that already holds it (or, keyed, again skips it).
template <bool Keyed>
[[gnu::always_inline]] inline void draw_straight(uint8_t* p, const uint8_t* s, const Line& l,
                                                 Key key) {
    const intptr_t major = l.major;
    const intptr_t minor = l.minor;
    const uint32_t g = l.g;
    const uintptr_t q = l.q;
    const uint32_t r = l.r;
    if (l.count == 1) {
        put<Keyed>(p + major, s[l.last], key);
        return;
    }
    uint32_t acc = 0;
    const uint8_t* t = next_texel(s, &acc, r, q);
    p += major;
    uint8_t v = *t;
    put<Keyed>(p, v, key);
    if (g == 0) {
        // Axis-parallel: the fraction never carries.
        for (uint32_t k = l.count - 2; k != 0; --k) {
            p += major;
            t = next_texel(t, &acc, r, q);
            put<Keyed>(p, *t, key);
        }
        put<Keyed>(p + major, s[l.last], key);
        return;
    }
    uint32_t a = g;
    // Four steps a round: a step is a dozen instructions, and the count and the branch of
    // each round weigh on it (unrolled further, or the other loops too, it is slower).
#pragma GCC unroll 4
    for (uint32_t k = l.count - 2; k != 0; --k) {
        const intptr_t m = minor & -static_cast<intptr_t>(__builtin_add_overflow(a, g, &a));
        put<Keyed>(p + m, v, key);
        p += m + major;
        t = next_texel(t, &acc, r, q);
        v = *t;
        put<Keyed>(p, v, key);
    }
    const bool carry = __builtin_add_overflow(a, g, &a);
    p += minor & -static_cast<intptr_t>(carry);
    put<Keyed>(p, v, key);
    put<Keyed>(p + major, s[l.last], key);
}

// The line drawers are forced inline into the sweep: a frame draws thousands of short lines,
// and a call for each one costs more than the extra code.
template <bool Keyed>
[[gnu::always_inline]] inline void draw_line(uint8_t* p, const uint8_t* s, const Line& l, Key key) {
    if (l.count == 0) {
        return;
    }
    if (l.diagonal) {
        draw_diagonal<Keyed>(p, s, l, key);
    } else {
        draw_straight<Keyed>(p, s, l, key);
    }
}

// Every pixel a line writes lies in the box of its start and end points.
bool line_meets(const KeptWindow& w, int32_t x, int32_t y, int32_t ex, int32_t ey) {
    const int32_t xe = x + ex;
    const int32_t ye = y + ey;
    return std::min(x, xe) < w.x1 && std::max(x, xe) >= w.x0 && std::min(y, ye) < w.y1 &&
           std::max(y, ye) >= w.y0;
}

// What the sweep does with each of its lines: draws it, or lists it.
template <bool Keyed>
struct DrawLines {
    Key key;
    [[gnu::always_inline]] void operator()(uint8_t* p, const uint8_t* s, const Line& l) const {
        draw_line<Keyed>(p, s, l, key);
    }
};

struct ListLines {
    std::vector<SweepLine>* out;
    void operator()(uint8_t* p, const uint8_t* s, const Line& l) const {
        if (l.count != 0) {
            out->push_back({p, s, l.major, l.minor, l.g, l.count, l.q, l.r, l.last, l.diagonal});
        }
    }
};

// Windowed, a line that lies wholly outside the kept window is not drawn.
template <bool Windowed, typename Lines>
void quad_fill(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t pmx1,
               int32_t pmy1, int32_t pmx2, int32_t pmy2, int32_t psx1, int32_t psy1, int32_t psx2,
               int32_t psy2, int32_t swide, int32_t shight, int32_t s_cols, const KeptWindow& kept,
               const Lines& lines) {
    const int32_t dmx = pmx2 - pmx1;
    const int32_t dmy = pmy2 - pmy1;
    const int32_t dsx = psx2 - psx1;
    const int32_t dsy = psy2 - psy1;
    const uint32_t n = std::max({magnitude(dmx), magnitude(dmy), magnitude(dsx), magnitude(dsy)});
    if (n == 0 || s_cols < 1) {
        return;
    }
    EdgeStepper mx{make_stepper(magnitude(dmx), n), direction(dmx)};
    EdgeStepper my{make_stepper(magnitude(dmy), n), direction(dmy)};
    EdgeStepper sx{make_stepper(magnitude(dsx), n), direction(dsx)};
    EdgeStepper sy{make_stepper(magnitude(dsy), n), direction(dsy)};
    Stepper rows = make_stepper(static_cast<uint32_t>(shight), n);
    // The span from the current m point to the current s point.
    int32_t ex = psx1 - pmx1;
    int32_t ey = psy1 - pmy1;
    // The current m point, in pixels and as an address.
    int32_t x = pmx1;
    int32_t y = pmy1;
    uint8_t* p = mdo;
    const uint8_t* s = mso;
    for (uint32_t i = 0; i < n; ++i) {
        if (!Windowed || line_meets(kept, x, y, ex, ey)) {
            lines(p, s, make_line(ex, ey, d_bwide, swide, s_cols, 16));
        }
        const int32_t ux = step(&mx);
        x += ux;
        p += ux;
        const int32_t uy = step(&my);
        y += uy;
        p += static_cast<intptr_t>(uy) * d_bwide;
        ex += step(&sx) - ux;
        ey += step(&sy) - uy;
        s += static_cast<intptr_t>(step(&rows)) * s_bwide;
    }
}

}  // namespace

void QTMAPH(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t pmx1,
            int32_t pmy1, int32_t pmx2, int32_t pmy2, int32_t psx1, int32_t psy1, int32_t psx2,
            int32_t psy2, int32_t swide, int32_t shight, int32_t s_cols) {
    quad_fill<false>(mdo, mso, d_bwide, s_bwide, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2,
                     swide, shight, s_cols, {}, DrawLines<false>{});
}

void QTMAP(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t pmx1,
           int32_t pmy1, int32_t pmx2, int32_t pmy2, int32_t psx1, int32_t psy1, int32_t psx2,
           int32_t psy2, int32_t swide, int32_t shight, uint32_t key, int32_t s_cols) {
    uint8_t scratch = 0;
    quad_fill<false>(mdo, mso, d_bwide, s_bwide, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2,
                     swide, shight, s_cols, {},
                     DrawLines<true>{{static_cast<uint8_t>(key), &scratch}});
}

void PTMAP(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t ox,
           int32_t oy, int32_t mvx, int32_t mvy, int32_t svx, int32_t svy, int32_t swide,
           int32_t shight, uint32_t key, int32_t s_cols) {
    // The walk from one row start to the next, along o-sv.
    const int32_t ax = svx - ox;
    const int32_t ay = svy - oy;
    if ((ax == 0 && ay == 0) || s_cols < 1) {
        return;
    }
    const intptr_t x_step = direction(ax);
    const intptr_t y_step = static_cast<intptr_t>(direction(ay)) * d_bwide;
    uint32_t count_s = 0;
    intptr_t main_step = 0;
    intptr_t side_step = 0;
    uint32_t fs = 0;
    if (magnitude(ay) < magnitude(ax)) {
        count_s = magnitude(ax);
        main_step = x_step;
        side_step = y_step;
        fs = (magnitude(ay) << 8) / count_s;
    } else if (magnitude(ax) < magnitude(ay)) {
        count_s = magnitude(ay);
        main_step = y_step;
        side_step = x_step;
        fs = (magnitude(ax) << 8) / count_s;
    } else {
        count_s = magnitude(ax);
        main_step = x_step + y_step;
    }
    // Each row, along o-mv.
    const int32_t bx = mvx - ox;
    const int32_t by = mvy - oy;
    if (bx == 0 && by == 0) {
        return;
    }
    const Line row = make_line(bx, by, d_bwide, swide, s_cols, 8);
    if (count_s > COUNT_LIMIT_16 || row.count > COUNT_LIMIT_16) {
        return;
    }
    Stepper rows = make_stepper(static_cast<uint32_t>(shight), count_s);
    uint8_t scratch = 0;
    const Key keyed = {static_cast<uint8_t>(key), &scratch};
    uint32_t acc = 0;
    uint8_t* r = mdo;
    const uint8_t* s = mso;
    for (uint32_t i = 0; i < count_s; ++i) {
        draw_line<true>(r, s, row, keyed);
        acc += fs;
        if (acc >= 256) {
            acc -= 256;
            r += main_step + side_step;
        } else {
            r += main_step;
        }
        s += static_cast<intptr_t>(step(&rows)) * s_bwide;
    }
}

namespace {

// The source rectangle's texels, including column sx itself when swide is 0 and row sy when
// shight is 0, lie inside the picture.
bool source_inside(const WGBITMAP* wg, int sx, int sy, int swide, int shight) {
    return wg->psb != nullptr && sx >= 0 && sy >= 0 && swide >= 0 && shight >= 0 &&
           sx < wg->InfoHeader.biWidth && swide <= wg->InfoHeader.biWidth - sx &&
           sy < picture_height(wg) && shight <= picture_height(wg) - sy;
}

// The four corners' extent along one axis.
struct Extent {
    int64_t lo;
    int64_t hi;
};

Extent extent(int64_t a, int64_t b, int64_t c, int64_t d) {
    return {std::min(std::min(a, b), std::min(c, d)), std::max(std::max(a, b), std::max(c, d))};
}

// Every pixel a fill writes lies in the bounding box of its corners.
bool box_inside(const WGBITMAP* wg, Extent xs, Extent ys) {
    return wg->psb != nullptr && xs.lo >= 0 && xs.hi < wg->InfoHeader.biWidth && ys.lo >= 0 &&
           ys.hi < picture_height(wg);
}

// The figure's box lies inside the window: no line needs the window's test.
bool box_within(const KeptWindow& w, Extent xs, Extent ys) {
    return xs.lo >= w.x0 && xs.hi < w.x1 && ys.lo >= w.y0 && ys.hi < w.y1;
}

// The tests of every quadrilateral call: the figure and the source rectangle inside their
// pictures. Then the addresses of its first corner and texel.
struct QuadCall {
    bool ok;
    Extent xs, ys;
    PixelAddress mdo, mso;
    int32_t s_cols;
};

QuadCall quad_call(const WGBITMAP* dpwg, int pmx1, int pmy1, int pmx2, int pmy2, int psx1, int psy1,
                   int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy, int swide,
                   int shight) {
    QuadCall c{};
    c.xs = extent(pmx1, pmx2, psx1, psx2);
    c.ys = extent(pmy1, pmy2, psy1, psy2);
    c.ok = box_inside(dpwg, c.xs, c.ys) && source_inside(spwg, sx, sy, swide, shight);
    if (c.ok) {
        c.mdo = pixel_address(dpwg, pmx1, pmy1);
        c.mso = pixel_address(spwg, sx, sy);
        c.s_cols = spwg->InfoHeader.biWidth - sx;
    }
    return c;
}

// Without a window, through the raw fills; with one, through the windowed sweep unless the
// figure lies inside it. Index 0 is the key of the keyed fill.
template <bool Keyed>
void fill_quad(WGBITMAP* dpwg, const KeptWindow* kept, int pmx1, int pmy1, int pmx2, int pmy2,
               int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy,
               int swide, int shight) {
    const QuadCall c = quad_call(dpwg, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                                 swide, shight);
    if (!c.ok) {
        return;
    }
    if (kept == nullptr) {
        if (Keyed) {
            QTMAP(c.mdo.p, c.mso.p, c.mdo.row_step, c.mso.row_step, pmx1, pmy1, pmx2, pmy2, psx1,
                  psy1, psx2, psy2, swide, shight, 0, c.s_cols);
        } else {
            QTMAPH(c.mdo.p, c.mso.p, c.mdo.row_step, c.mso.row_step, pmx1, pmy1, pmx2, pmy2, psx1,
                   psy1, psx2, psy2, swide, shight, c.s_cols);
        }
    } else {
        const auto fill = box_within(*kept, c.xs, c.ys) ? quad_fill<false, DrawLines<Keyed>>
                                                        : quad_fill<true, DrawLines<Keyed>>;
        uint8_t scratch = 0;
        fill(c.mdo.p, c.mso.p, c.mdo.row_step, c.mso.row_step, pmx1, pmy1, pmx2, pmy2, psx1, psy1,
             psx2, psy2, swide, shight, c.s_cols, *kept, DrawLines<Keyed>{{0, &scratch}});
    }
}

}  // namespace

int Q_TexMap(WGBITMAP* dpwg, int pmx1, int pmy1, int pmx2, int pmy2, int psx1, int psy1, int psx2,
             int psy2, const WGBITMAP* spwg, int sx, int sy, int swide, int shight) {
    fill_quad<true>(dpwg, nullptr, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                    swide, shight);
    return 0;
}

int Q_TexMap_h(WGBITMAP* dpwg, int pmx1, int pmy1, int pmx2, int pmy2, int psx1, int psy1, int psx2,
               int psy2, const WGBITMAP* spwg, int sx, int sy, int swide, int shight) {
    fill_quad<false>(dpwg, nullptr, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                     swide, shight);
    return 0;
}

int Q_TexMap_kept(WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2, int pmy2,
                  int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy,
                  int swide, int shight) {
    fill_quad<true>(dpwg, &kept, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                    swide, shight);
    return 0;
}

int Q_TexMap_h_kept(WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2, int pmy2,
                    int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy,
                    int swide, int shight) {
    fill_quad<false>(dpwg, &kept, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                     swide, shight);
    return 0;
}

int P_TexMap(WGBITMAP* dpwg, int ox, int oy, int mvx, int mvy, int svx, int svy,
             const WGBITMAP* spwg, int sx, int sy, int swide, int shight) {
    // The fourth corner, mv + sv - o.
    const int64_t fx = static_cast<int64_t>(mvx) + svx - ox;
    const int64_t fy = static_cast<int64_t>(mvy) + svy - oy;
    if (box_inside(dpwg, extent(ox, mvx, svx, fx), extent(oy, mvy, svy, fy)) &&
        source_inside(spwg, sx, sy, swide, shight)) {
        const PixelAddress mdo = pixel_address(dpwg, ox, oy);
        const PixelAddress mso = pixel_address(spwg, sx, sy);
        PTMAP(mdo.p, mso.p, mdo.row_step, mso.row_step, ox, oy, mvx, mvy, svx, svy, swide, shight,
              0, spwg->InfoHeader.biWidth - sx);
    }
    return 0;
}

void Q_TexMap_lines(const WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2,
                    int pmy2, int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx,
                    int sy, int swide, int shight, std::vector<SweepLine>* out) {
    const QuadCall c = quad_call(dpwg, pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2, spwg, sx, sy,
                                 swide, shight);
    if (!c.ok) {
        return;
    }
    const auto sweep =
        box_within(kept, c.xs, c.ys) ? quad_fill<false, ListLines> : quad_fill<true, ListLines>;
    sweep(c.mdo.p, c.mso.p, c.mdo.row_step, c.mso.row_step, pmx1, pmy1, pmx2, pmy2, psx1, psy1,
          psx2, psy2, swide, shight, c.s_cols, kept, ListLines{out});
}
