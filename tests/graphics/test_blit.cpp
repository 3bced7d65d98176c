// Rectangle blits: what each one writes and what it leaves alone, in both row directions,
// and calls outside a routine's width contract.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/blit.h"
#include "pictures.h"

namespace {

// Every pixel of wg must satisfy want(x, y, value).
void expect_each(const WGBITMAP& wg, const std::function<uint8_t(int x, int y)>& want) {
    int mismatches = 0;
    for (int y = 0; y < picture_height(&wg); ++y) {
        for (int x = 0; x < wg.InfoHeader.biWidth; ++x) {
            // The counter goes up only when the pixel differs, because && stops early. Just the
            // first five are printed, but all are counted for the final check, so a wholly wrong
            // picture doesn't flood the log.
            if (at(wg, x, y) != want(x, y) && ++mismatches <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{at(wg, x, y)}
                              << ", want " << int{want(x, y)};
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The right and bottom edges are exclusive: x0 = 8 with width 37 covers columns 8 to 44.
bool inside(int x, int y, int x0, int y0, int wide, int hight) {
    return x >= x0 && x < x0 + wide && y >= y0 && y < y0 + hight;
}

// A glyph sheet: background index 0, glyph pixels of their own index.
uint8_t glyph(int x, int y) {
    // On a 48 x 24 sheet the largest value is 1 + 47 + 23 = 71, so a glyph pixel neither wraps nor
    // becomes 0, the background. Pixel (9, 3) has 15 % 5 == 0 and gets 13.
    return (x + 2 * y) % 5 == 0 ? static_cast<uint8_t>(1 + x + y) : 0;
}

// Pixels are set through picture coordinates, so both directions show the same sheet and only the
// memory order differs.
WGBITMAP make_sheet(int32_t bdir) {
    WGBITMAP wg = make_picture(48, 24, bdir);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 48; ++x) {
            at(wg, x, y) = glyph(x, y);
        }
    }
    return wg;
}

// Destination direction, source direction.
class Blit : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
  protected:
    int32_t ddir() const { return std::get<0>(GetParam()); }
    int32_t sdir() const { return std::get<1>(GetParam()); }
};

TEST_P(Blit, PutByteOfTheVisibleWindowTouchesOnlyIt) {
    WGBITMAP frame = make_picture(520, 440, ddir(), 7);
    // Refused calls return 0 as well, so the result doesn't tell whether anything was drawn; the
    // pixel check that follows does.
    EXPECT_EQ(PutByte(&frame, 100, 100, 320, 240, 0), 0);
    expect_each(frame, [](int x, int y) { return inside(x, y, 100, 100, 320, 240) ? 0 : 7; });
}

TEST_P(Blit, PutNumKeepsTheBackgroundCopyBufferDoesNot) {
    const WGBITMAP sheet = make_sheet(sdir());
    WGBITMAP d = make_picture(64, 40, ddir(), 5);
    // Width 37 is odd on purpose, as PutNum isn't bound to multiples of 4 or 32.
    EXPECT_EQ(PutNum(&d, 8, 4, &sheet, 6, 3, 37, 17), 0);
    expect_each(d, [](int x, int y) -> uint8_t {
        if (!inside(x, y, 8, 4, 37, 17)) {
            return 5;
        }
        // Subtracting the destination corner and adding the source corner finds the sheet pixel:
        // (11, 4) maps to glyph(9, 3) = 13 and is drawn, while (8, 4) maps to glyph(6, 3) = 0 and
        // stays 5.
        const uint8_t g = glyph(x - 8 + 6, y - 4 + 3);
        return g != 0 ? g : 5;
    });
    // This copy lands on the result of PutNum and is 32 wide, so columns 8 to 39 now show the
    // sheet with its zeros, and columns 40 to 44 still show what PutNum left.
    EXPECT_EQ(CopyBuffer(&d, 8, 4, &sheet, 6, 3, 32, 17), 0);
    expect_each(d, [](int x, int y) -> uint8_t {
        if (inside(x, y, 8, 4, 32, 17)) {
            return glyph(x - 8 + 6, y - 4 + 3);
        }
        if (!inside(x, y, 8, 4, 37, 17)) {
            return 5;
        }
        const uint8_t g = glyph(x - 8 + 6, y - 4 + 3);
        return g != 0 ? g : 5;
    });
}

TEST_P(Blit, ReplaceByteChangesOnlyTheGivenIndex) {
    WGBITMAP d = make_picture(40, 20, ddir());
    // The values run from 238 to 241, so a quarter of the pixels match 240. The new index 245 is
    // not among them, so a replaced pixel can't be mistaken for an old one.
    const auto before = [](int x, int y) { return static_cast<uint8_t>(238 + (x + y) % 4); };
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            at(d, x, y) = before(x, y);
        }
    }
    EXPECT_EQ(ReplaceByte(&d, 4, 2, 28, 15, 240, 245), 0);
    expect_each(d, [&](int x, int y) -> uint8_t {
        const uint8_t b = before(x, y);
        return inside(x, y, 4, 2, 28, 15) && b == 240 ? 245 : b;
    });
}

// All four direction pairs are run. Tests that have no source picture ignore the second value and
// simply repeat for it.
INSTANTIATE_TEST_SUITE_P(Directions, Blit,
                         ::testing::Combine(::testing::Values(BOTTOM_UP, TOP_DOWN),
                                            ::testing::Values(BOTTOM_UP, TOP_DOWN)));

TEST(BlitAddressing, RowZeroOfABottomUpPictureIsItsLastMemoryRow) {
    WGBITMAP d = make_picture(8, 4, BOTTOM_UP);
    // Row 0 is memory row 3, so columns 4 to 7 are bytes 28 to 31. The test reads psb directly
    // because going through picture coordinates would hide a wrong address.
    PutByte(&d, 4, 0, 4, 1, 9);
    const std::vector<uint8_t> memory(d.psb, d.psb + 32);
    std::vector<uint8_t> want(32, 0);
    std::fill(want.begin() + 3 * 8 + 4, want.end(), 9);
    EXPECT_EQ(memory, want);
}

TEST(BlitContract, CallsOutsideTheContractDrawNothing) {
    // The destination holds 5, the source 9 and the fills use 1, so a stray write of either kind
    // changes a pixel.
    WGBITMAP d = make_picture(64, 40, BOTTOM_UP, 5);
    const WGBITMAP s = make_picture(64, 40, BOTTOM_UP, 9);
    struct Call {
        const char* name;
        std::function<int()> draw;
    };
    // Each call breaks one rule and keeps the others. The negative sizes start at 8, so the area
    // they would span backwards is still inside the picture, and ReplaceByte looks for 5, which
    // every pixel holds.
    const Call calls[] = {
        {"PutByte width not a multiple of 4", [&] { return PutByte(&d, 0, 0, 6, 4, 1); }},
        {"PutByte width 0", [&] { return PutByte(&d, 0, 0, 0, 4, 1); }},
        {"PutByte height 0", [&] { return PutByte(&d, 0, 0, 8, 0, 1); }},
        {"PutByte negative width", [&] { return PutByte(&d, 8, 0, -4, 4, 1); }},
        {"PutByte past the right edge", [&] { return PutByte(&d, 60, 0, 8, 4, 1); }},
        {"PutByte past the last row", [&] { return PutByte(&d, 0, 38, 8, 4, 1); }},
        {"PutByte negative y", [&] { return PutByte(&d, 0, -1, 8, 4, 1); }},
        {"PutNum width 0", [&] { return PutNum(&d, 0, 0, &s, 0, 0, 0, 4); }},
        {"PutNum source past its edge", [&] { return PutNum(&d, 0, 0, &s, 60, 0, 8, 4); }},
        {"CopyBuffer width not a multiple of 32",
         [&] { return CopyBuffer(&d, 0, 0, &s, 0, 0, 48, 4); }},
        {"CopyBuffer width 16", [&] { return CopyBuffer(&d, 0, 0, &s, 0, 0, 16, 4); }},
        {"CopyBuffer source past its last row",
         [&] { return CopyBuffer(&d, 0, 0, &s, 0, 30, 32, 16); }},
        {"ReplaceByte width not a multiple of 4",
         [&] { return ReplaceByte(&d, 0, 0, 2, 4, 5, 1); }},
        {"ReplaceByte negative height", [&] { return ReplaceByte(&d, 0, 8, 4, -4, 5, 1); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.draw(), 0);
        expect_each(d, [](int, int) { return 5; });
    }
    // A record without pixels is tried as destination and as source, and both calls must return
    // without drawing.
    WGBITMAP empty{};
    EXPECT_EQ(PutByte(&empty, 0, 0, 8, 4, 1), 0);
    EXPECT_EQ(CopyBuffer(&d, 0, 0, &empty, 0, 0, 32, 4), 0);
    expect_each(d, [](int, int) { return 5; });
}

// Within one picture the copies keep their order from the lowest address on: CopyBuffer
// moves 4-byte words, so a copy 4 bytes to the right repeats the first word along the row
// and one 4 bytes to the left moves the row; PutNum moves bytes, so a copy 1 byte to the
// right carries the first drawn byte along the row. Every third byte is the key, 0.
TEST(BlitInPlace, OverlappingRowsAreCopiedFromTheLowestAddressOn) {
    // The other values lie between 2 and 45, so only the key bytes are 0 and each value within a
    // row is distinct.
    const auto original = [](int x, int y) {
        return x % 3 == 0 ? uint8_t{0} : static_cast<uint8_t>(1 + x + 3 * y);
    };
    struct Case {
        const char* what;
        std::function<int(WGBITMAP*)> draw;
        int x0;  // the rows' first written byte; 32 are written
        std::function<uint8_t(int x, int y)> want;
    };
    // In the PutNum case byte 0 is the key, so byte 1 keeps its value, 2 on row 0. Byte 2 then
    // takes byte 1, byte 3 takes the new byte 2, and so on; later keys are overwritten before they
    // are read. For CopyBuffer to the right, byte 9 ends up with original byte 9 % 4 = 1.
    const Case cases[] = {
        {"CopyBuffer 4 bytes to the right",
         [](WGBITMAP* wg) { return CopyBuffer(wg, 4, 0, wg, 0, 0, 32, 3); }, 4,
         [&](int x, int y) { return original(x % 4, y); }},
        {"CopyBuffer 4 bytes to the left",
         [](WGBITMAP* wg) { return CopyBuffer(wg, 0, 0, wg, 4, 0, 32, 3); }, 0,
         [&](int x, int y) { return original(x + 4, y); }},
        {"PutNum 1 byte to the right",
         [](WGBITMAP* wg) { return PutNum(wg, 1, 0, wg, 0, 0, 32, 3); }, 1,
         [&](int, int y) { return original(1, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh picture, since the copy changes its own source.
        WGBITMAP wg = make_picture(40, 3, TOP_DOWN);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 40; ++x) {
                at(wg, x, y) = original(x, y);
            }
        }
        EXPECT_EQ(c.draw(&wg), 0);
        expect_each(wg, [&](int x, int y) {
            // Bytes before x0 and from x0 + 32 on must keep their old values, which also catches a
            // copy that runs too far.
            return x < c.x0 || x >= c.x0 + 32 ? original(x, y) : c.want(x, y);
        });
    }
}

}  // namespace
