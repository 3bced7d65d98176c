// A WIDTH x 30 true-colour image inside a larger buffer, with a margin of guard pixels
// around it that drawing into the image must leave untouched.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture/font.h"

template <int32_t WIDTH>
struct FramedImage {
    static constexpr int32_t PITCH = WIDTH + 10, ROWS = 40, X = 5, Y = 5, W = WIDTH, H = 30;
    static constexpr uint32_t GUARD = 0x12345678;
    std::vector<uint32_t> buffer = std::vector<uint32_t>(PITCH * ROWS, GUARD);
    platform::ArgbImage image() { return {&buffer[Y * PITCH + X], W, H, PITCH}; }
    uint32_t at(int32_t x, int32_t y) const { return buffer[(Y + y) * PITCH + X + x]; }
    bool margin_untouched() const {
        for (int32_t y = 0; y < ROWS; ++y) {
            for (int32_t x = 0; x < PITCH; ++x) {
                const bool inside = x >= X && x < X + W && y >= Y && y < Y + H;
                if (!inside && buffer[y * PITCH + x] != GUARD) {
                    return false;
                }
            }
        }
        return true;
    }
};
