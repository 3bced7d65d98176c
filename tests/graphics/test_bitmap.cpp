// Loading packed 8-bit pictures into records, blank pictures, the stored images and the
// static colours.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "pictures.h"

namespace {

// The header fields of a packed DIB built in memory.
struct DibFields {
    // The sizes have no defaults, so a test has to name them, and they are signed so that it can
    // ask for a negative one. The other defaults form a header the loader accepts, which lets a
    // malformed case change a single field.
    int32_t wide;
    int32_t hight;
    uint32_t header_size = 40;
    uint16_t planes = 1;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t colours = 256;
};

// DIB fields are little-endian, so the low byte goes first whatever the host's byte order. The
// vector must already reach past at + 1, because indexing does not grow it.
void put_u16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}

void put_u32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) {
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    }
}

// The stored byte at position x (fill bytes included) of stored row r (bottom row first).
uint8_t stored_byte(int x, int r) {
    // The sum wraps modulo 256. Neighbours differ by 3 along a row and by 11 between rows, so a
    // shifted or flipped copy shows up: byte 0 of row 4 is 45, byte 13 of row 0 is 40.
    return static_cast<uint8_t>(x * 3 + r * 11 + 1);
}

// RGBQUAD lists blue, green, red, reserved, so entry 100 is blue 100, green 155, red 62. Green is
// 255 - i here but i in make_template; the two can't be equal, which lets a test tell which table
// an entry came from.
RGBQUAD stored_colour(int i) {
    return {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x5A),
            0};
}

// Integer division drops the remainder after 3 is added: 12 gives 15 / 4 * 4 = 12 and 13 gives 16
// / 4 * 4 = 16.
int32_t stride(int32_t wide) {
    return (wide + 3) / 4 * 4;
}

// Pixel rows are present only for sizes a test can hold.
std::vector<uint8_t> make_dib(const DibFields& f) {
    // Any other size yields just the header and colour table, so a case with width 1 << 30 or a
    // negative height allocates no pixels.
    const bool small = f.wide > 0 && f.wide <= 4096 && f.hight > 0 && f.hight <= 4096;
    const size_t rows = small ? static_cast<size_t>(f.hight) : 0;
    const size_t row_bytes = small ? static_cast<size_t>(stride(f.wide)) : 0;
    // The vector starts zeroed, so header fields not written below stay 0. The colour table ends
    // at byte 40 + 4 * 256 = 1064, and the pixel offset has to cover that.
    std::vector<uint8_t> v(DIB_PIXELS_OFFSET + rows * row_bytes);
    put_u32(v, 0, f.header_size);
    // The cast keeps the bit pattern of a negative size, so -16 is stored as F0 FF FF FF and reads
    // back as -16.
    put_u32(v, 4, static_cast<uint32_t>(f.wide));
    put_u32(v, 8, static_cast<uint32_t>(f.hight));
    put_u16(v, 12, f.planes);
    put_u16(v, 14, f.bits);
    put_u32(v, 16, f.compression);
    put_u32(v, 32, f.colours);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD c = stored_colour(i);
        std::memcpy(&v[40 + 4 * i], &c, 4);
    }
    for (size_t r = 0; r < rows; ++r) {
        // The loop runs over the whole stride, so fill bytes carry the pattern too and a loader
        // that dropped or zeroed them would be noticed.
        for (size_t x = 0; x < row_bytes; ++x) {
            v[DIB_PIXELS_OFFSET + r * row_bytes + x] =
                stored_byte(static_cast<int>(x), static_cast<int>(r));
        }
    }
    return v;
}

// The template as the image set-up makes it, with the given height's sign and a colour
// table of its own.
B_HEADER make_template(int32_t hight = 0) {
    // Value initialisation leaves biWidth at 0, which the test of refused sizes uses to see that
    // the template was not written.
    B_HEADER bh{};
    bh.InfoHeader.biSize = 40;
    bh.InfoHeader.biPlanes = 1;
    bh.InfoHeader.biBitCount = 8;
    bh.InfoHeader.biHeight = hight;
    for (int i = 0; i < 256; ++i) {
        bh.ColorTable[i] = {7, static_cast<uint8_t>(i), 9, 0};
    }
    return bh;
}

// Callers often pass a temporary dib, which is destroyed when the calling statement ends. Their
// later reads of psb therefore depend on the record holding its own copy of the pixels.
uint8_t* load(const std::vector<uint8_t>& dib, B_HEADER* bh, WGBITMAP* wg) {
    return LoadWinGBitmapFromMemory(dib.data(), dib.size(), bh, wg);
}

bool same_colour(const RGBQUAD& a, const RGBQUAD& b) {
    return std::memcmp(&a, &b, 4) == 0;
}

TEST(LoadWinGBitmap, StrideIsTheWidthRoundedUpAndFillBytesAreCopied) {
    struct Case {
        int32_t wide, bwide;
    };
    // 700 and 12 are already multiples of 4, while 13 needs three fill bytes to reach 16.
    for (const Case& c : {Case{700, 700}, Case{12, 12}, Case{13, 16}}) {
        SCOPED_TRACE(c.wide);
        B_HEADER bh = make_template();
        WGBITMAP wg{};
        ASSERT_NE(load(make_dib({c.wide, 3}), &bh, &wg), nullptr);
        EXPECT_EQ(wg.bwide, c.bwide);
        EXPECT_EQ(wg.bdir, 1);
        for (int r = 0; r < 3; ++r) {
            for (int x = 0; x < c.bwide; ++x) {
                // With a bottom-up template the memory rows keep the stored order, so row r is
                // compared with stored row r without flipping.
                ASSERT_EQ(wg.psb[r * c.bwide + x], stored_byte(x, r)) << x << ", " << r;
            }
        }
    }
}

TEST(LoadWinGBitmap, RecordTakesTheTemplateAndTheImageGameColours) {
    B_HEADER bh = make_template();
    WGBITMAP wg{};
    uint8_t* pixels = load(make_dib({13, 5}), &bh, &wg);
    ASSERT_NE(pixels, nullptr);
    // The result, hbtm and psb must all name one buffer: hbtm holds it and psb is the plain
    // address used for drawing.
    EXPECT_EQ(pixels, wg.hbtm.get());
    EXPECT_EQ(wg.psb, pixels);
    // Loading also writes the picture's size into the caller's template, so a template reused for
    // the next load no longer has its first values.
    EXPECT_EQ(bh.InfoHeader.biWidth, 13);
    EXPECT_EQ(bh.InfoHeader.biHeight, 5);
    EXPECT_EQ(std::memcmp(&wg.InfoHeader, &bh.InfoHeader, sizeof bh.InfoHeader), 0);
    for (int i = 0; i < 256; ++i) {
        // Indices 10 to 245 come from the image, and the ten at each end keep the template's
        // colours.
        const bool game = i >= 10 && i <= 245;
        EXPECT_TRUE(same_colour(wg.ct[i], game ? stored_colour(i) : bh.ColorTable[i])) << i;
    }
}

TEST(LoadWinGBitmap, TopDownTemplateGivesTheSamePicture) {
    const std::vector<uint8_t> dib = make_dib({13, 5});
    B_HEADER up_template = make_template();
    // Only the sign of this height matters: -1 asks for top-down rows, and the load replaces it
    // with -5, the negated height of the image.
    B_HEADER down_template = make_template(-1);
    WGBITMAP up{};
    WGBITMAP down{};
    ASSERT_NE(load(dib, &up_template, &up), nullptr);
    ASSERT_NE(load(dib, &down_template, &down), nullptr);
    EXPECT_EQ(down.bdir, -1);
    EXPECT_EQ(down_template.InfoHeader.biHeight, -5);
    EXPECT_EQ(down.InfoHeader.biHeight, -5);
    // The stored last row is memory row 0.
    EXPECT_EQ(down.psb[0], stored_byte(0, 4));
    // Only the 13 visible columns are compared. The two buffers hold their rows in opposite order,
    // so equality has to be checked through picture coordinates.
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(at(down, x, y), at(up, x, y)) << x << ", " << y;
        }
    }
    // This fixes which way is up. Without it, two pictures that were both upside down would still
    // agree with each other.
    EXPECT_EQ(at(up, 0, 0), stored_byte(0, 4));
}

TEST(LoadWinGBitmap, PixelAddressOfABottomUpFrameSizedPicture) {
    B_HEADER bh = make_template();
    WGBITMAP wg{};
    ASSERT_NE(load(make_dib({520, 440}), &bh, &wg), nullptr);
    // Picture row 100 of 440 is memory row 440 - 1 - 100 = 339. The step to the next picture row
    // is negative because lower rows lie at lower addresses.
    EXPECT_EQ(pixel_address(&wg, 100, 100).p, wg.psb + 339 * 520 + 100);
    EXPECT_EQ(pixel_address(&wg, 100, 100).row_step, -520);
    EXPECT_EQ(at(wg, 100, 100), stored_byte(100, 339));
}

TEST(LoadWinGBitmap, MalformedImagesLeaveRecordAndTemplateUntouched) {
    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> dib;
    };
    // Each case starts from a valid 16 x 4 image and spoils one field. The inner lambda captures
    // the change by value because it runs after this call has returned.
    const auto with = [](const std::function<void(DibFields&)>& change) {
        return [change] {
            DibFields f{16, 4};
            change(f);
            return make_dib(f);
        };
    };
    const Case cases[] = {
        {"shorter than the colour table",
         [] {
             std::vector<uint8_t> v = make_dib({16, 4});
             v.resize(DIB_PIXELS_OFFSET - 1);
             return v;
         }},
        {"pixels one byte short",
         [] {
             // Width 13 has a stride of 16, so the byte removed is a fill byte of the last stored
             // row. The loader must count the fill bytes when it checks the size.
             std::vector<uint8_t> v = make_dib({13, 4});
             v.pop_back();
             return v;
         }},
        {"core header size", with([](DibFields& f) { f.header_size = 12; })},
        {"two planes", with([](DibFields& f) { f.planes = 2; })},
        {"4 bits per pixel", with([](DibFields& f) { f.bits = 4; })},
        {"24 bits per pixel", with([](DibFields& f) { f.bits = 24; })},
        {"run-length compressed", with([](DibFields& f) { f.compression = 1; })},
        {"16-entry colour table", with([](DibFields& f) { f.colours = 16; })},
        {"width 0", with([](DibFields& f) { f.wide = 0; })},
        {"negative width", with([](DibFields& f) { f.wide = -16; })},
        {"height 0", with([](DibFields& f) { f.hight = 0; })},
        {"stored top-down", with([](DibFields& f) { f.hight = -4; })},
        {"absurd width", with([](DibFields& f) { f.wide = 1 << 30; })},
        {"absurd height", with([](DibFields& f) { f.hight = 0x7FFFFFFF; })},
        {"width one past the bound",
         [] {
             // make_dib adds no rows above 4096, so the single row of stride 4100 is added by
             // hand. The data is then long enough, and the width alone is the reason for refusal.
             std::vector<uint8_t> v = make_dib({4097, 1});
             v.resize(DIB_PIXELS_OFFSET + 4100 * 1);
             return v;
         }},
        {"empty", [] { return std::vector<uint8_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B_HEADER bh = make_template();
        WGBITMAP wg{};
        // A good 8 x 2 picture is loaded first, so that the failing call has something to destroy.
        // Its pixels take 8 * 2 = 16 bytes, the length saved and compared below.
        ASSERT_NE(load(make_dib({8, 2}), &bh, &wg), nullptr);
        const B_HEADER bh_before = bh;
        const BITMAPINFOHEADER header_before = wg.InfoHeader;
        const uint8_t* psb_before = wg.psb;
        const std::vector<uint8_t> pixels_before(wg.psb, wg.psb + 16);
        const std::vector<uint8_t> dib = c.dib();
        EXPECT_EQ(load(dib, &bh, &wg), nullptr);
        EXPECT_EQ(std::memcmp(&bh, &bh_before, sizeof bh), 0);
        EXPECT_EQ(std::memcmp(&wg.InfoHeader, &header_before, sizeof header_before), 0);
        // An unchanged address shows that the old buffer was not replaced, and the byte comparison
        // at the end shows that it was not overwritten in place.
        EXPECT_EQ(wg.psb, psb_before);
        EXPECT_EQ(wg.hbtm.get(), psb_before);
        EXPECT_EQ(wg.bwide, 8);
        EXPECT_EQ(wg.bdir, 1);
        EXPECT_EQ(std::vector<uint8_t>(wg.psb, wg.psb + 16), pixels_before);
    }
    B_HEADER bh = make_template();
    WGBITMAP wg{};
    EXPECT_EQ(LoadWinGBitmapFromMemory(nullptr, 5000, &bh, &wg), nullptr);
}

TEST(StoredImages, NamesMatchWithoutRegardToCase) {
    B_HEADER bh = make_template();
    WGBITMAP upper{};
    WGBITMAP lower{};
    WGBITMAP mixed{};
    ASSERT_NE(LoadWinGBitmap("MAP_TX", &bh, &upper), nullptr);
    ASSERT_NE(LoadWinGBitmap("map_tx", &bh, &lower), nullptr);
    ASSERT_NE(LoadWinGBitmap("Map_Tx", &bh, &mixed), nullptr);
    const size_t bytes = static_cast<size_t>(lower.bwide) * picture_height(&lower);
    EXPECT_EQ(std::memcmp(upper.psb, lower.psb, bytes), 0);
    EXPECT_EQ(std::memcmp(mixed.psb, lower.psb, bytes), 0);
    // A name must match in full: one letter short, one letter over, empty and unknown names all
    // fail, and the fresh record stays without pixels.
    for (const char* name : {"map_t", "map_tx2", "", "nothing"}) {
        SCOPED_TRACE(name);
        const uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_FALSE(find_stored_image(name, &data, &size));
        WGBITMAP wg{};
        EXPECT_EQ(LoadWinGBitmap(name, &bh, &wg), nullptr);
        EXPECT_EQ(wg.psb, nullptr);
    }
}

// Every image of the catalogue loads with its size and carries the static colours.
TEST(StoredImages, CatalogueSizesAndStaticColours) {
    struct Entry {
        const char* name;
        int32_t wide, hight;
    };
    const Entry catalogue[] = {
        {"dumy", 12, 2},         {"map_tx", 700, 500},    {"number32", 240, 32},
        {"number16_1", 120, 16}, {"number16_2", 120, 16}, {"besttime", 40, 16},
        {"powerb", 300, 16},     {"back_face", 320, 480}, {"title_key", 320, 200},
        {"title_m", 240, 160},   {"title_m2", 240, 160},  {"open", 240, 240},
        {"message", 200, 240},
    };
    for (const Entry& e : catalogue) {
        SCOPED_TRACE(e.name);
        B_HEADER bh = make_template();
        WGBITMAP wg{};
        ASSERT_NE(LoadWinGBitmap(e.name, &bh, &wg), nullptr);
        EXPECT_EQ(wg.InfoHeader.biWidth, e.wide);
        EXPECT_EQ(wg.InfoHeader.biHeight, e.hight);
        const uint8_t* dib = nullptr;
        size_t size = 0;
        // The stored bytes are read directly because the record takes these twenty entries from
        // the template, so wg.ct would say nothing about the image.
        ASSERT_TRUE(find_stored_image(e.name, &dib, &size));
        for (int i :
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255}) {
            // Entry i starts after the 40-byte header, so entry 246 is at byte 1024. The file
            // stores blue first and static_colours red first, hence the crossed indices below.
            const uint8_t* q = dib + 40 + 4 * i;
            const uint8_t* c = static_colours[static_colour_slot(i)];
            EXPECT_EQ(q[2], c[0]) << i;
            EXPECT_EQ(q[1], c[1]) << i;
            EXPECT_EQ(q[0], c[2]) << i;
        }
    }
    // The about-box picture is 4-bit: stored, but not a picture record.
    const uint8_t* dib = nullptr;
    size_t size = 0;
    ASSERT_TRUE(find_stored_image("ABOUT", &dib, &size));
    // These are the low bytes of the header size and of the bit count, enough to show a 40-byte
    // header with 4 bits per pixel.
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[14], 4);
    B_HEADER bh = make_template();
    WGBITMAP wg{};
    EXPECT_EQ(LoadWinGBitmap("about", &bh, &wg), nullptr);
}

// Indices 0 to 9 map to themselves and 246 to 255 map to i - 236. Those between give -1, which
// must not be used to index static_colours.
TEST(StaticColours, SlotsOfThePaletteIndices) {
    EXPECT_EQ(static_colour_slot(0), 0);
    EXPECT_EQ(static_colour_slot(9), 9);
    EXPECT_EQ(static_colour_slot(10), -1);
    EXPECT_EQ(static_colour_slot(245), -1);
    EXPECT_EQ(static_colour_slot(246), 10);
    EXPECT_EQ(static_colour_slot(255), 19);
    EXPECT_EQ(static_colours[static_colour_slot(1)][0], 191);
    EXPECT_EQ(static_colours[static_colour_slot(246)][2], 240);
}

TEST(CreateWinGBitmap, FrameBufferIsBlackAndBottomUp) {
    B_HEADER bh = make_template();
    WGBITMAP frame{};
    ASSERT_NE(CreateWinGBitmap(&bh, &frame, 520, 440), nullptr);
    EXPECT_EQ(bh.InfoHeader.biWidth, 520);
    EXPECT_EQ(bh.InfoHeader.biHeight, 440);
    EXPECT_EQ(frame.bwide, 520);
    EXPECT_EQ(frame.bdir, 1);
    // With no image to supply colours, even an index in the game range comes from the template.
    EXPECT_TRUE(same_colour(frame.ct[100], bh.ColorTable[100]));
    EXPECT_EQ(pixel_address(&frame, 100, 100).p, frame.psb + 339 * 520 + 100);
    const std::vector<uint8_t> pixels(frame.psb, frame.psb + 520 * 440);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 520 * 440);
}

TEST(CreateWinGBitmap, TopDownTemplateAndRoundedStride) {
    B_HEADER bh = make_template(-1);
    WGBITMAP wg{};
    ASSERT_NE(CreateWinGBitmap(&bh, &wg, 13, 3), nullptr);
    EXPECT_EQ(wg.bdir, -1);
    EXPECT_EQ(wg.bwide, 16);
    EXPECT_EQ(wg.InfoHeader.biHeight, -3);
    // 48 is the stride 16 times 3 rows, so the fill bytes are checked for zero as well.
    const std::vector<uint8_t> pixels(wg.psb, wg.psb + 48);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 48);
}

TEST(CreateWinGBitmap, SizesThatAreNotPositiveMakeNothing) {
    // A negative height is refused here and does not mean top-down, since the direction comes from
    // the template. The template must keep its width of 0.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}, std::pair{10, -4}}) {
        B_HEADER bh = make_template();
        WGBITMAP wg{};
        EXPECT_EQ(CreateWinGBitmap(&bh, &wg, w, h), nullptr);
        EXPECT_EQ(wg.psb, nullptr);
        EXPECT_EQ(bh.InfoHeader.biWidth, 0);
    }
}

}  // namespace
