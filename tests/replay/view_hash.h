// A hash of what a frame of the game shows: the view's rows and the palette.
#pragma once

#include <cstdint>

#include "graphics/frame.h"
#include "graphics/wgbitmap.h"
#include "shell/game.h"
#include "watch/watch.h"

inline uint64_t view_hash(const Game& g) {
    uint64_t h = HASH_START;
    for (int32_t y = 0; y < VIEW_H; ++y) {
        h = hash_bytes(h, pixel_address(&g.wgbtmsi, VIEW_X, VIEW_Y + y).p, VIEW_W);
    }
    return hash_bytes(h, g.palette_rgb, sizeof g.palette_rgb);
}
