#include <gtest/gtest.h>

#include "framed_image.h"
#include "platform/picture/font.h"

namespace {

using platform::FONT_CELL_W;

TEST(Font, MeasuresHalfAndFullWidthCells) {
    // The measurement text: 12 ASCII characters and 秒, two cells wide.
    EXPECT_EQ(platform::text_width(" 20m秒 50fps  ", 2), 14 * FONT_CELL_W * 2);
    EXPECT_EQ(platform::text_width("", 2), 0);
    // A cut-off sequence is one '?' per byte, and the text goes on after it.
    EXPECT_EQ(platform::text_width("\xE7\xA7"
                                   "A",
                                   1),
              3 * FONT_CELL_W);
    EXPECT_EQ(platform::text_width("\xFF", 1), FONT_CELL_W);
}

using FramedText = FramedImage<40>;

TEST(Font, DrawsGlyphPixelsOnTheCellBackground) {
    FramedText f;
    constexpr uint32_t FG = 0xFFFFFFFF, BG = 0xFF000000;
    platform::draw_text_argb(f.image(), 2, 3, "I", 2, FG, BG);
    // 'I': the top bar spans columns 1..3 of the glyph; at scale 2, x 4..9 of the image.
    EXPECT_EQ(f.at(2 + 2, 3), FG);
    EXPECT_EQ(f.at(2 + 7, 4), FG);
    EXPECT_EQ(f.at(2 + 1, 3), BG);
    EXPECT_EQ(f.at(2 + 5, 3 + 2), FG);  // the stem, column 2
    EXPECT_EQ(f.at(2 + 3, 3 + 2), BG);
    EXPECT_EQ(f.at(2 + 11, 3 + 17), BG);  // the cell's last pixel
    EXPECT_EQ(f.at(2 + 12, 3), f.GUARD);  // beyond the cell
    EXPECT_TRUE(f.margin_untouched());
}

TEST(Font, ClipsAtEveryEdge) {
    FramedText f;
    const int32_t places[][2] = {{-7, -5}, {35, 25}, {-100, 10}, {10, 29}, {39, -17}};
    for (const auto& p : places) {
        platform::draw_text_argb(f.image(), p[0], p[1], "W秒g", 2, 0xFFFFFFFF, 0xFF000000);
    }
    EXPECT_TRUE(f.margin_untouched());
    EXPECT_NE(f.at(39, 29), f.GUARD);
}

}  // namespace
