// Helpers shared by the tunnel-world tests: blank pictures and a tunnel work area with its
// ring shapes built.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/wgbitmap.h"
#include "world/course.h"
#include "world/ringwall.h"

namespace world_test {

// A top-down picture of wide x hight, every pixel `fill`.
inline void make_picture(WGBITMAP* wg, int32_t wide, int32_t hight, uint8_t fill) {
    wg->InfoHeader = {};
    wg->InfoHeader.biSize = 40;
    wg->InfoHeader.biWidth = wide;
    wg->InfoHeader.biHeight = -hight;
    wg->InfoHeader.biPlanes = 1;
    wg->InfoHeader.biBitCount = 8;
    wg->bwide = (wide + 3) & ~3;
    wg->bdir = -1;
    const size_t bytes = static_cast<size_t>(wg->bwide) * hight;
    wg->hbtm = std::make_unique<uint8_t[]>(bytes);
    std::memset(wg->hbtm.get(), fill, bytes);
    wg->psb = wg->hbtm.get();
}

inline uint8_t pixel(const WGBITMAP* wg, int32_t x, int32_t y) {
    return *pixel_address(wg, x, y).p;
}

// The bounding box and count of the pixels of a 520 x 440 picture that differ from
// background.
struct Box {
    int x0 = 10000, y0 = 10000, x1 = -1, y1 = -1, count = 0;
};

inline Box written(const WGBITMAP* wg, uint8_t background) {
    Box b;
    for (int y = 0; y < 440; ++y) {
        for (int x = 0; x < 520; ++x) {
            if (pixel(wg, x, y) != background) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                b.count += 1;
            }
        }
    }
    return b;
}

// The work area as the start-up code leaves it: texture table and the five ring shapes.
inline std::unique_ptr<RINGWALLWORK> built_ringwall() {
    auto rwp = std::make_unique<RINGWALLWORK>();
    set_v_bmp(rwp.get());
    for (int32_t k = 0; k < RING_SHAPES; ++k) {
        set_ringwall(rwp.get(), ringwallpara, k);
    }
    return rwp;
}

}  // namespace world_test
