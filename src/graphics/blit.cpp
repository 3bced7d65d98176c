/*
 * Paints rectangles of palette indices by fill, copy or replacement. The raw routines see only
 * addresses and row steps and cannot notice a rectangle leaving its picture, so the wrappers test
 * that first. Both copies ask blocks_meet whether source and destination may share bytes: if not,
 * they take a fast row copy, otherwise a loop in fixed order whose later reads can see earlier
 * writes. Wrappers return 0 whether or not they drew.
 */
#include "graphics/blit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// True when the rectangle is not empty, lies inside the picture and the picture has its
// pixels.
bool rect_inside(const WGBITMAP* wg, int x, int y, int xwide, int yhight) {
    // Comparing the width with the room left, rather than adding x and xwide, avoids overflow on
    // large arguments. In a picture 320 wide, x = 300 allows a width of 20 but not 21.
    return wg->psb != nullptr && x >= 0 && y >= 0 && xwide > 0 && yhight > 0 &&
           xwide <= wg->InfoHeader.biWidth - x && yhight <= picture_height(wg) - y;
}

// A width that does not fit is refused, not rounded down: with a group of 32, 320 passes and 330
// does not.
bool fits_groups(int32_t xwide, int32_t yhight, int32_t group) {
    return xwide > 0 && yhight > 0 && xwide % group == 0;
}

// memcpy allows any address, where a store through a uint16_t pointer would need an aligned one.
void store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}

void copy32(uint8_t* d, const uint8_t* s) {
    std::memcpy(d, s, sizeof(uint32_t));
}

// The addresses from the lowest to the highest byte of yhight rows of xwide bytes.
struct Span {
    // Both ends are inclusive. Integers are used because pointers into different pictures have no
    // defined order.
    uintptr_t lo;
    uintptr_t hi;
};

Span rows_span(const uint8_t* first, int32_t row_step, int32_t xwide, int32_t yhight) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(first);
    // The last row's start. With a negative step it is the lower end: from address 1000, step
    // -320, 3 rows of 4 bytes give 360 and the span 360 to 1003.
    const uintptr_t b =
        reinterpret_cast<uintptr_t>(first + static_cast<intptr_t>(yhight - 1) * row_step);
    return {std::min(a, b), std::max(a, b) + static_cast<uintptr_t>(xwide) - 1};
}

// Errs towards true: the bytes between the rows count too, so separate rectangles side by side in
// one picture can be reported as meeting. That costs only speed, whereas a missed overlap would
// break the __restrict promise and the row memcpy.
bool blocks_meet(const uint8_t* d, int32_t d_bwide, const uint8_t* s, int32_t s_bwide,
                 int32_t xwide, int32_t yhight) {
    const Span ds = rows_span(d, d_bwide, xwide, yhight);
    const Span ss = rows_span(s, s_bwide, xwide, yhight);
    return ds.lo <= ss.hi && ss.lo <= ds.hi;
}

// A colour-keyed row whose source does not share a byte with it: a key texel stores the
// pixel's own value back, a select the compiler can make many pixels wide.
void keyed_row_apart(uint8_t* __restrict p, const uint8_t* __restrict s, int32_t xwide) {
    for (int32_t x = 0; x < xwide; ++x) {
        p[x] = s[x] != 0 ? s[x] : p[x];
    }
}

}  // namespace

void SETBYTE(uint8_t* DestOffset, int32_t d_bwide, int32_t xwide, int32_t yhight, uint32_t d) {
    if (!fits_groups(xwide, yhight, 4)) {
        return;
    }
    const uint8_t b = static_cast<uint8_t>(d);
    // Only the low byte of d counts; 0x2A becomes 0x2A2A, the same in either byte order.
    const uint16_t pair = static_cast<uint16_t>(b | b << 8);
    uint8_t* p = DestOffset;
    for (int32_t y = 0; y < yhight; ++y) {
        for (int32_t g = 0; g < xwide / 4; ++g) {
            store16(p, pair);
            store16(p + 2, pair);
            p += 4;
        }
        // p has already moved xwide bytes along the row, so only the rest of the step is added.
        // This holds for negative steps too: 32 - 552 = -520.
        p += d_bwide - xwide;
    }
}

void SETNUM(uint8_t* DestOffset, int32_t d_bwide, const uint8_t* SorceOffset, int32_t s_bwide,
            int32_t xwide, int32_t yhight) {
    if (!fits_groups(xwide, yhight, 1)) {
        return;
    }
    uint8_t* p = DestOffset;
    const uint8_t* s = SorceOffset;
    if (!blocks_meet(p, d_bwide, s, s_bwide, xwide, yhight)) {
        for (int32_t y = 0; y < yhight; ++y) {
            keyed_row_apart(p, s, xwide);
            p += d_bwide;
            s += s_bwide;
        }
        return;
    }
    // The order matters here, as a pixel just written may be the next source. Copying 2 bytes one
    // place to the right in 7, 0, 0 gives 7, 7, 7, where a copy from an untouched source would
    // give 7, 7, 0.
    for (int32_t y = 0; y < yhight; ++y) {
        for (int32_t x = 0; x < xwide; ++x) {
            if (s[x] != 0) {
                p[x] = s[x];
            }
        }
        p += d_bwide;
        s += s_bwide;
    }
}

void COPYBUFF(uint8_t* DestOffset, int32_t d_bwide, const uint8_t* SorceOffset, int32_t s_bwide,
              int32_t xwide, int32_t yhight) {
    if (!fits_groups(xwide, yhight, 32)) {
        return;
    }
    uint8_t* p = DestOffset;
    const uint8_t* s = SorceOffset;
    if (!blocks_meet(p, d_bwide, s, s_bwide, xwide, yhight)) {
        // Nothing is read after it is written: a row copy is the same copy, much faster.
        for (int32_t y = 0; y < yhight; ++y) {
            std::memcpy(p, s, static_cast<size_t>(xwide));
            p += d_bwide;
            s += s_bwide;
        }
        return;
    }
    // A later group may read what an earlier one wrote. A memmove of each row would change the
    // result, because it acts as if the whole source row were read first.
    for (int32_t y = 0; y < yhight; ++y) {
        for (int32_t b = 0; b < xwide / 32; ++b) {
            for (int w = 0; w < 8; ++w) {
                copy32(p, s);
                p += 4;
                s += 4;
            }
        }
        p += d_bwide - xwide;
        s += s_bwide - xwide;
    }
}

void REPBYTE(uint8_t* DestOffset, int32_t d_bwide, int32_t xwide, int32_t yhight, uint32_t td,
             uint32_t d) {
    if (!fits_groups(xwide, yhight, 4)) {
        return;
    }
    const uint8_t from = static_cast<uint8_t>(td);
    const uint8_t to = static_cast<uint8_t>(d);
    uint8_t* p = DestOffset;
    for (int32_t y = 0; y < yhight; ++y) {
        for (int32_t g = 0; g < xwide / 4; ++g) {
            for (int i = 0; i < 4; ++i) {
                // Each pixel is examined once, so a replaced one is not tested again.
                if (p[i] == from) {
                    p[i] = to;
                }
            }
            p += 4;
        }
        p += d_bwide - xwide;
    }
}

// A width that fits the picture but is not a multiple of 4 passes the test here and is then
// dropped by SETBYTE.
int PutByte(WGBITMAP* dpwg, int dx, int dy, int xwide, int yhight, uint8_t d) {
    if (rect_inside(dpwg, dx, dy, xwide, yhight)) {
        const PixelAddress dst = pixel_address(dpwg, dx, dy);
        SETBYTE(dst.p, dst.row_step, xwide, yhight, d);
    }
    return 0;
}

// Source and destination keep separate row steps, so a bottom-up picture can be drawn onto a
// top-down one.
int PutNum(WGBITMAP* dpwg, int dx, int dy, const WGBITMAP* spwg, int sx, int sy, int xwide,
           int yhight) {
    if (rect_inside(dpwg, dx, dy, xwide, yhight) && rect_inside(spwg, sx, sy, xwide, yhight)) {
        const PixelAddress dst = pixel_address(dpwg, dx, dy);
        const PixelAddress src = pixel_address(spwg, sx, sy);
        SETNUM(dst.p, dst.row_step, src.p, src.row_step, xwide, yhight);
    }
    return 0;
}

// Index 0 is copied like any other, unlike in PutNum.
int CopyBuffer(WGBITMAP* dpwg, int dx, int dy, const WGBITMAP* spwg, int sx, int sy, int xwide,
               int yhight) {
    if (rect_inside(dpwg, dx, dy, xwide, yhight) && rect_inside(spwg, sx, sy, xwide, yhight)) {
        const PixelAddress dst = pixel_address(dpwg, dx, dy);
        const PixelAddress src = pixel_address(spwg, sx, sy);
        COPYBUFF(dst.p, dst.row_step, src.p, src.row_step, xwide, yhight);
    }
    return 0;
}

int ReplaceByte(WGBITMAP* dpwg, int dx, int dy, int xwide, int yhight, uint8_t td, uint8_t d) {
    if (rect_inside(dpwg, dx, dy, xwide, yhight)) {
        const PixelAddress dst = pixel_address(dpwg, dx, dy);
        REPBYTE(dst.p, dst.row_step, xwide, yhight, td, d);
    }
    return 0;
}
