// In-memory 8-bit pictures for the race tests: bottom-up like the game's own images, so a
// wrong row direction shows up as a picture upside down.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/wgbitmap.h"

inline WGBITMAP make_picture(int32_t width, int32_t height) {
    WGBITMAP b{};
    b.InfoHeader.biSize = sizeof(BITMAPINFOHEADER);
    b.InfoHeader.biWidth = width;
    b.InfoHeader.biHeight = height;
    b.InfoHeader.biPlanes = 1;
    b.InfoHeader.biBitCount = 8;
    b.bwide = (width + 3) & ~3;
    b.bdir = +1;
    b.hbtm = std::make_unique<uint8_t[]>(static_cast<size_t>(b.bwide) * height);
    b.psb = b.hbtm.get();
    return b;
}

// The 520 x 440 frame buffer, all index 0.
inline WGBITMAP make_frame_buffer() {
    return make_picture(520, 440);
}

inline uint8_t pixel(const WGBITMAP& b, int32_t x, int32_t y) {
    return *pixel_address(&b, x, y).p;
}

inline void fill(WGBITMAP& b, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t index) {
    for (int32_t r = y; r < y + h; ++r) {
        for (int32_t c = x; c < x + w; ++c) {
            *pixel_address(&b, c, r).p = index;
        }
    }
}

// True when no pixel of the picture has been drawn.
inline bool blank(const WGBITMAP& b) {
    const int32_t h = picture_height(&b);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < b.InfoHeader.biWidth; ++x) {
            if (pixel(b, x, y) != 0) {
                return false;
            }
        }
    }
    return true;
}
