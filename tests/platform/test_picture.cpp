// The conversion of a picture at a placement of its own: the squares of a whole-number scale
// larger than 2 (a full screen), clipped at the image's edges, black around. And where the
// backends put their pictures in a window or on a full screen.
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

struct ScreenCase {
    const char* name;
    int32_t picture_w, picture_h;  // 0: no picture yet
    bool ex;
    int32_t width, height, full_w, full_h;
    platform::ScreenPlace want;
};

TEST(PlaceOnScreen, TheLargestWholeFactorThatFitsCentredOnBlack) {
    const ScreenCase cases[] = {
        {"a window at row 0's size", 320, 240, false, 320, 240, 0, 0, {0, 0, 1, 1}},
        {"row 1's doubled picture at its size", 640, 480, true, 640, 480, 0, 0, {0, 0, 1, 2}},
        {"row 0's picture in a maximised window",
         320,
         240,
         false,
         1366,
         700,
         0,
         0,
         {363, 110, 2, 1}},
        {"row 1's doubled picture, three times", 640, 480, true, 1920, 1440, 0, 0, {0, 0, 3, 2}},
        {"a window smaller than the picture", 320, 240, false, 200, 100, 0, 0, {-60, -70, 1, 1}},
        {"no picture yet counts as 320 x 240", 0, 0, false, 800, 600, 0, 0, {80, 60, 2, 1}},
        {"a full screen of row 0's screen", 640, 480, true, 1920, 1080, 320, 240, {320, 60, 4, 1}},
        {"a full screen whatever the picture",
         320,
         240,
         false,
         1280,
         1024,
         640,
         480,
         {0, 32, 2, 1}},
    };
    const uint8_t pixel = 0;
    for (const ScreenCase& c : cases) {
        platform::Picture shown = {};
        if (c.picture_w > 0) {
            shown = {&pixel, 0, c.picture_w, c.picture_h, 0, 0, c.ex, nullptr};
        }
        const platform::ScreenPlace got =
            platform::place_on_screen(shown, c.width, c.height, c.full_w, c.full_h);
        EXPECT_EQ(got.x, c.want.x) << c.name;
        EXPECT_EQ(got.y, c.want.y) << c.name;
        EXPECT_EQ(got.num, c.want.num) << c.name;
        EXPECT_EQ(got.den, c.want.den) << c.name;
    }
}

}  // namespace
