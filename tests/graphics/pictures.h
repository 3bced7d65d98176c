// Small pictures for the drawing tests, in either row direction, read and written through
// the addressing rule.
#pragma once

#include <cstdint>

#include "graphics/bitmap.h"
#include "graphics/wgbitmap.h"

constexpr int32_t BOTTOM_UP = 1;
constexpr int32_t TOP_DOWN = -1;

// A wide x hight picture of direction bdir, every pixel fill.
inline WGBITMAP make_picture(int32_t wide, int32_t hight, int32_t bdir, uint8_t fill = 0) {
    B_HEADER bh{};
    bh.InfoHeader.biSize = 40;
    bh.InfoHeader.biPlanes = 1;
    bh.InfoHeader.biBitCount = 8;
    bh.InfoHeader.biHeight = bdir < 0 ? -1 : 0;
    WGBITMAP wg{};
    CreateWinGBitmap(&bh, &wg, wide, hight);
    for (int32_t y = 0; y < hight; ++y) {
        for (int32_t x = 0; x < wide; ++x) {
            pixel_address(&wg, x, y).p[0] = fill;
        }
    }
    return wg;
}

inline uint8_t& at(WGBITMAP& wg, int32_t x, int32_t y) {
    return *pixel_address(&wg, x, y).p;
}

inline uint8_t at(const WGBITMAP& wg, int32_t x, int32_t y) {
    return *pixel_address(&wg, x, y).p;
}
