// The conversion of a picture at a placement of its own: the squares of a whole-number scale
// larger than 2 (a full screen), clipped at the image's edges, black around.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/picture/picture.h"

namespace {

TEST(ConvertPicture, ScaledPlacementGivesSquaresClippedAtTheEdges) {
    platform::Rgb palette[256] = {};
    palette[1] = {255, 0, 0};
    palette[2] = {0, 0, 255};
    platform::PaletteLut lut = {};
    platform::update_lut(&lut, palette);
    // A bottom-up 2 x 2 picture: memory row 0 is the bottom row.
    const uint8_t memory[2][4] = {{2, 1, 0, 0}, {1, 2, 0, 0}};
    const platform::Picture picture = {memory[1], -4, 2, 2, 0, 0, false, palette};
    std::vector<uint32_t> pixels(6 * 5, 7);
    platform::convert_picture(picture, lut.argb, {pixels.data(), 6, 5, 6}, {1, 0, 3});
    const uint32_t R = 0xFFFF0000, B = 0xFF0000FF, K = platform::ARGB_BLACK;
    const std::vector<uint32_t> want = {
        K, R, R, R, B, B,  //
        K, R, R, R, B, B,  //
        K, R, R, R, B, B,  //
        K, B, B, B, R, R,  //
        K, B, B, B, R, R,  //
    };
    EXPECT_EQ(pixels, want);
}

}  // namespace
