// The opening cube.
#include <gtest/gtest.h>

#include "world/opening.h"
#include "world_support.h"

namespace {

using world_test::Box;

class OpeningCube : public ::testing::Test {
  protected:
    void SetUp() override {
        world_test::make_picture(&dst, 520, 440, 0);
        world_test::make_picture(&pic, 240, 240, 9);
    }
    Box written() const { return world_test::written(&dst, 0); }
    WGBITMAP dst = {};
    WGBITMAP pic = {};
};

TEST_F(OpeningCube, AtZeroOnlyTheFrontFaceFillsItsSquare) {
    prn_opening(&dst, &pic, 0.0);
    // Corners (175, 130) .. (346, 301): 171 spans of 171 pixels, the first column and the
    // last row not written.
    const Box b = written();
    EXPECT_EQ(b.x0, 176);
    EXPECT_EQ(b.x1, 346);
    EXPECT_EQ(b.y0, 130);
    EXPECT_EQ(b.y1, 300);
    EXPECT_EQ(b.count, 171 * 171);
}

TEST_F(OpeningCube, PictureTopLeftLandsOnTheFirstCorner) {
    // A marked first column of the picture: it is read only when the span has fewer pixels
    // than the picture is wide, so mark column 1, which the first written pixel takes.
    for (int y = 0; y < 240; ++y) {
        *pixel_address(&pic, 1, y).p = 200;
    }
    prn_opening(&dst, &pic, 0.0);
    EXPECT_EQ(world_test::pixel(&dst, 176, 130), 200);
    EXPECT_EQ(world_test::pixel(&dst, 176, 300), 200);
    EXPECT_EQ(world_test::pixel(&dst, 346, 200), 9);
}

TEST_F(OpeningCube, AtNinetyTheTopFaceTakesTheFront) {
    prn_opening(&dst, &pic, 90.0);
    const Box b = written();
    EXPECT_GE(b.x0, 175);
    EXPECT_LE(b.x1, 346);
    EXPECT_GE(b.y0, 130);
    EXPECT_LE(b.y1, 301);
    EXPECT_GE(b.count, 170 * 170);
}

TEST_F(OpeningCube, NeverWritesOutsideTheWorkBitmapsMiddle) {
    for (double th = 0.0; th < 360.0; th += 7.5) {
        world_test::make_picture(&dst, 520, 440, 0);
        prn_opening(&dst, &pic, th);
        const Box b = written();
        ASSERT_GT(b.count, 0) << th;
        EXPECT_GE(b.x0, 260 - 170) << th;
        EXPECT_LE(b.x1, 260 + 170) << th;
        EXPECT_GE(b.y0, 215 - 170) << th;
        EXPECT_LE(b.y1, 215 + 170) << th;
    }
}

}  // namespace
