// Checks of the pictures stored with the program: the catalogue's sizes and depths, the
// shared colour table, and the rules the drawing code relies on (see-through key colour
// where sprites are cut from sheets, the seamless backdrop, the two-colour opening emblem).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/wgbitmap.h"

namespace {

// Assembles the value from bytes, lowest first, so neither alignment nor the machine's byte order
// matters. Each byte is widened before its shift, because p[3] << 24 on a plain int could reach
// the sign bit. Bytes 40, 0, 0, 0 give 40.
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A stored picture as drawn: pixel (x, y) with y counted from the top.
struct Stored {
    // These zeros are what a caller gets back when the picture is not found or its header is
    // rejected.
    int32_t w = 0, h = 0;
    int bits = 0;
    uint32_t compression = 0;
    std::vector<Rgb> colours;
    std::vector<uint8_t> px;  // top row first, w per row
    std::vector<uint8_t> table_bytes;

    // Unchecked: x must lie in 0..w-1 and y in 0..h-1.
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    // The distinct colour indices in a rectangle whose right and lower bounds are excluded:
    // indices(600, 0, 700, 100) reads columns 600..699 and rows 0..99. The tests use the set's
    // size as a colour count and compare whole sets to demand exactly certain indices.
    std::set<int> indices(int x0, int y0, int x1, int y1) const {
        std::set<int> s;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                s.insert(at(x, y));
            }
        }
        return s;
    }
    std::set<int> indices() const { return indices(0, 0, w, h); }
};

// Reads a packed DIB found by name; fails the test on anything malformed.
Stored stored(const char* name) {
    Stored s;
    const uint8_t* d = nullptr;
    size_t size = 0;
    if (!find_stored_image(name, &d, &size)) {
        // ADD_FAILURE records the failure without leaving the test, and unlike the ASSERT macros
        // it may stand in a function that returns a value. The caller therefore goes on with
        // whatever has been filled in so far.
        ADD_FAILURE() << name << " is not stored with the program";
        return s;
    }
    // The size is tested first, so the header is not read from a shorter block. The fields read
    // below end at byte 36, inside these 40 bytes.
    if (size < 40 || u32(d) != 40) {
        ADD_FAILURE() << name << ": no 40-byte bitmap header";
        return s;
    }
    s.w = static_cast<int32_t>(u32(d + 4));
    // Read as signed: a picture stored top row first has a negative height, which the layout check
    // below rejects, since the row loop assumes bottom-up storage.
    s.h = static_cast<int32_t>(u32(d + 8));
    s.bits = u16(d + 14);
    s.compression = u32(d + 16);
    const uint32_t used = u32(d + 32);
    // A count of 0 in the header means a full table: 256 entries at 8 bits, 16 at 4 bits.
    const size_t n = used != 0 ? used : (s.bits <= 8 ? 1u << s.bits : 0u);
    // Rows are padded to whole groups of 4 bytes. Ten pixels of 8 bits are 80 bits, (80 + 31) / 32
    // = 3 groups, so 12 bytes.
    const size_t stride = ((static_cast<size_t>(s.w) * s.bits + 31) / 32) * 4;
    // The signs of w and h are tested before the sum that uses them. Once this passes, header,
    // colour table and all rows lie inside the block, so the loops below need no further bounds
    // checks.
    if (s.w <= 0 || s.h <= 0 || (s.bits != 4 && s.bits != 8) || size < 40 + 4 * n + stride * s.h) {
        ADD_FAILURE() << name << ": unexpected layout";
        return s;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = d + 40 + 4 * i;
        // A table entry is stored blue, green, red and a fourth byte. The fourth is dropped here
        // but kept in table_bytes, so comparing tables covers it too.
        s.colours.push_back({e[2], e[1], e[0]});
    }
    s.table_bytes.assign(d + 40, d + 40 + 4 * n);
    const uint8_t* rows = d + 40 + 4 * n;
    s.px.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y) {
        const uint8_t* row = rows + stride * (s.h - 1 - y);  // stored bottom row first
        for (int x = 0; x < s.w; ++x) {
            // At 4 bits a byte holds two pixels, the left one in the high half: 0x3A gives 3 at
            // even x and 10 at the odd x after it.
            s.px[static_cast<size_t>(y) * s.w + x] =
                s.bits == 8 ? row[x]
                            : static_cast<uint8_t>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        }
    }
    return s;
}

struct Entry {
    const char* name;
    int32_t w, h;
    int bits;
};

// The expected name, width, height and depth of each picture. The loops over this table drive most
// checks, so a picture added here is covered by them at once.
constexpr std::array<Entry, 15> catalogue{{
    {"dumy", 12, 2, 8},
    {"map_tx", 700, 500, 8},
    {"number32", 240, 32, 8},
    {"number16_1", 120, 16, 8},
    {"number16_2", 120, 16, 8},
    {"besttime", 40, 16, 8},
    {"powerb", 300, 16, 8},
    {"back_face", 320, 480, 8},
    {"title_key", 320, 200, 8},
    {"title_m", 240, 160, 8},
    {"title_m2", 240, 160, 8},
    {"open", 240, 240, 8},
    {"message", 200, 240, 8},
    {"about", 320, 240, 4},
    {"icon", 256, 256, 8},
}};

// The display's static colours as every stored colour table carries them.
const std::array<std::pair<int, Rgb>, 20> static_table{{
    {0, {0, 0, 0}},         {1, {191, 0, 0}},     {2, {0, 191, 0}},       {3, {191, 191, 0}},
    {4, {0, 0, 191}},       {5, {191, 0, 191}},   {6, {0, 191, 191}},     {7, {192, 192, 192}},
    {8, {192, 220, 192}},   {9, {164, 200, 240}}, {246, {255, 251, 240}}, {247, {160, 160, 164}},
    {248, {128, 128, 128}}, {249, {255, 0, 0}},   {250, {0, 255, 0}},     {251, {255, 255, 0}},
    {252, {0, 0, 255}},     {253, {255, 0, 255}}, {254, {0, 255, 255}},   {255, {255, 255, 255}},
}};

// Indices 4 to 7, 9 and 252 to 255 are refused, although the colour table defines them.
bool allowed_index(int i) {
    return (i >= 10 && i <= 245) || i == 0 || i == 1 || i == 2 || i == 3 || i == 8 ||
           (i >= 246 && i <= 251);
}

// The pointers stay valid because catalogue lives as long as the program. Of its 15 entries only
// "about", at 4 bits, is left out.
std::vector<const Entry*> eight_bit() {
    std::vector<const Entry*> v;
    for (const Entry& e : catalogue) {
        if (e.bits == 8) {
            v.push_back(&e);
        }
    }
    return v;
}

TEST(StoredImages, CatalogueSizesAndDepths) {
    for (const Entry& e : catalogue) {
        SCOPED_TRACE(e.name);
        const Stored s = stored(e.name);
        EXPECT_EQ(s.w, e.w);
        EXPECT_EQ(s.h, e.h);
        EXPECT_EQ(s.bits, e.bits);
        // Compression 0 means plain rows, which is what stored() assumes when it unpacks the
        // pixels.
        EXPECT_EQ(s.compression, 0u);
        EXPECT_EQ(s.colours.size(), e.bits == 8 ? 256u : 16u);
    }
}

TEST(StoredImages, EveryEightBitImageLoadsIntoARecord) {
    for (const Entry* e : eight_bit()) {
        SCOPED_TRACE(e->name);
        // Zeroed first, so biHeight stays 0, the value make_picture also passes for a bottom-up
        // picture.
        B_HEADER bh{};
        bh.InfoHeader.biSize = 40;
        bh.InfoHeader.biPlanes = 1;
        bh.InfoHeader.biBitCount = 8;
        WGBITMAP wg{};
        // Fatal, because the record's fields mean nothing after a failed load. It ends the whole
        // test, so later pictures are not tried.
        ASSERT_NE(LoadWinGBitmap(e->name, &bh, &wg), nullptr);
        EXPECT_EQ(wg.InfoHeader.biWidth, e->w);
        EXPECT_EQ(picture_height(&wg), e->h);
    }
}

TEST(StoredImages, AllEightBitImagesCarryThePaletteCarriersTable) {
    const Stored dumy = stored("dumy");
    for (const Entry* e : eight_bit()) {
        SCOPED_TRACE(e->name);
        // Compared byte for byte. This equality is what lets the fade ramp test look at "dumy"
        // alone and still speak for every 8-bit picture.
        EXPECT_EQ(stored(e->name).table_bytes, dumy.table_bytes);
    }
}

TEST(StoredImages, StaticColoursHoldTheDisplaysValues) {
    for (const Entry* e : eight_bit()) {
        SCOPED_TRACE(e->name);
        const Stored s = stored(e->name);
        // Must come before the loop, which indexes colours up to 255.
        ASSERT_EQ(s.colours.size(), 256u);
        for (const auto& [i, rgb] : static_table) {
            EXPECT_EQ(s.colours[i], rgb) << "index " << i;
        }
    }
}

TEST(StoredImages, FadeRampIsStoredAsGiven) {
    // The opening fades its emblem through 245..240; these are the stored values, to which
    // the palette set-up adds one to red like every game colour.
    const std::array<Rgb, 6> ramp{{{242, 232, 218},
                                   {220, 190, 152},
                                   {201, 155, 95},
                                   {127, 91, 43},
                                   {80, 57, 28},
                                   {27, 19, 9}}};
    const Stored dumy = stored("dumy");
    ASSERT_EQ(dumy.colours.size(), 256u);
    for (int k = 0; k < 6; ++k) {
        // The ramp runs from light to dark as the index rises: ramp[0] is index 240 and ramp[5] is
        // index 245.
        EXPECT_EQ(dumy.colours[240 + k], ramp[k]) << "index " << 240 + k;
    }
}

TEST(StoredImages, PicturesUseOnlyGameColoursAndTheirStaticColours) {
    for (const Entry* e : eight_bit()) {
        SCOPED_TRACE(e->name);
        // Walks the distinct indices, so a wrong colour is reported once per picture, however many
        // pixels use it.
        for (int i : stored(e->name).indices()) {
            EXPECT_TRUE(allowed_index(i)) << "index " << i;
        }
    }
}

TEST(StoredImages, PicturesAreMoreThanFlatColour) {
    for (const Entry* e : eight_bit()) {
        const std::string name = e->name;
        // "open" holds two indices by design, and "dumy" is 12 x 2 pixels, there for its colour
        // table.
        if (name == "dumy" || name == "open") {
            continue;
        }
        EXPECT_GE(stored(e->name).indices().size(), 12u) << name;
    }
}

TEST(StoredImages, OpeningEmblemUsesTheKeyAndTheFadeColourOnly) {
    // The opening recolours index 240 on screen; any other index would not fade.
    EXPECT_EQ(stored("open").indices(), (std::set<int>{0, 240}));
}

TEST(StoredImages, BackdropWrapsWithoutASeam) {
    // Any 240-row window starting in 0..239 is shown, so the lower half repeats the upper.
    const Stored s = stored("back_face");
    // Fatal, since the loop reads up to row 479. A window starting at row 200 shows rows 200..439,
    // and its rows 240..439 must equal rows 0..199.
    ASSERT_EQ(s.h, 480);
    for (int y = 0; y < 240; ++y) {
        ASSERT_EQ(std::memcmp(&s.px[static_cast<size_t>(y) * s.w],
                              &s.px[static_cast<size_t>(y + 240) * s.w], s.w),
                  0)
            << "row " << y;
    }
}

TEST(StoredImages, AtlasOpeningTileIsAllKey) {
    const Stored s = stored("map_tx");
    // The tile spans 4 x 10 atlas cells of 25 x 10 texels. With every texel the key,
    // sort_atlas_cells marks them all CELL_CLEAR, and the tunnel skips keyed faces that use them.
    EXPECT_EQ(s.indices(600, 0, 700, 100), (std::set<int>{0}));
}

TEST(StoredImages, AtlasOpaqueTilesHaveNoKeyAndTheFrameHasAnOpenCentre) {
    const Stored s = stored("map_tx");
    struct Tile {
        int x, y;
    };
    // Drawn opaque: stone, panel grid, the start and goal line, the lettering.
    for (const Tile t : {Tile{400, 200}, Tile{500, 200}, Tile{600, 100}, Tile{300, 0}, Tile{400, 0},
                         Tile{500, 0}, Tile{300, 100}, Tile{400, 100}, Tile{500, 100}}) {
        // In an opaque fill index 0 is not see-through, so a key texel here would show as a black
        // dot.
        EXPECT_EQ(s.indices(t.x, t.y, t.x + 100, t.y + 100).count(0), 0u)
            << "tile " << t.x << "," << t.y;
    }
    // The middle 40 x 40 texels of the tile at (300, 200) must be open, while the next check makes
    // sure that the tile as a whole is not blank.
    EXPECT_EQ(s.indices(330, 230, 370, 270), (std::set<int>{0}));
    EXPECT_GT(s.indices(300, 200, 400, 300).size(), 1u);
}

struct Glyph {
    int x, w;
};
// The rectangles leave columns 105, 127 and 193 free and end at the sheet's width, 225 + 15 = 240.
// Glyphs 9 and 10 share column 215.
constexpr std::array<Glyph, 12> large_glyphs{{{0, 21},
                                              {21, 17},
                                              {38, 22},
                                              {60, 22},
                                              {82, 23},
                                              {106, 21},
                                              {128, 22},
                                              {150, 22},
                                              {172, 21},
                                              {194, 22},
                                              {215, 10},
                                              {225, 15}}};
// Here every glyph is followed by at least one free column, except the last, which ends at 113 + 7
// = 120, the sheet's width.
constexpr std::array<Glyph, 12> small_glyphs{{{0, 10},
                                              {11, 7},
                                              {20, 9},
                                              {31, 9},
                                              {42, 10},
                                              {53, 10},
                                              {64, 10},
                                              {75, 10},
                                              {86, 10},
                                              {97, 10},
                                              {108, 4},
                                              {113, 7}}};

// Marks the columns the glyphs take, then demands pure key in the rest. The glyph rectangles must
// lie within the sheet, because covered is written without a bounds check.
void check_digit_sheet(const char* name, const std::array<Glyph, 12>& glyphs) {
    SCOPED_TRACE(name);
    const Stored s = stored(name);
    std::vector<bool> covered(s.w, false);
    for (const Glyph& g : glyphs) {
        // A blank rectangle would yield a single index, so more than one shows that something is
        // drawn there.
        EXPECT_GT(s.indices(g.x, 0, g.x + g.w, s.h).size(), 1u) << "glyph at " << g.x;
        for (int x = g.x; x < g.x + g.w; ++x) {
            covered[x] = true;
        }
    }
    // Columns no glyph takes are background, so no glyph has spilled past its rectangle.
    for (int x = 0; x < s.w; ++x) {
        if (!covered[x]) {
            EXPECT_EQ(s.indices(x, 0, x + 1, s.h), (std::set<int>{0})) << "column " << x;
        }
    }
}

TEST(StoredImages, DigitGlyphsStayInsideTheirRectangles) {
    check_digit_sheet("number32", large_glyphs);
    check_digit_sheet("number16_1", small_glyphs);
    check_digit_sheet("number16_2", small_glyphs);
    // Column 215 ends glyph 9 and begins the minute mark: it must be clear for both.
    EXPECT_EQ(stored("number32").indices(215, 0, 216, 32), (std::set<int>{0}));
}

TEST(StoredImages, SmallDigitSheetsAreTheSamePicture) {
    // Compares pixels alone; the colour tables are compared in a test of their own.
    EXPECT_EQ(stored("number16_1").px, stored("number16_2").px);
}

TEST(StoredImages, BannersFitTheirRectangles) {
    const Stored s = stored("message");
    struct Box {
        int x, y, w, h;
    };
    // The boxes take rows 3..48, 51..140 and 143..235, so they do not overlap and two clear rows
    // separate neighbours.
    const std::array<Box, 3> boxes{{{12, 3, 174, 46}, {16, 51, 168, 90}, {2, 143, 196, 93}}};
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            bool inside = false;
            for (const Box& b : boxes) {
                inside |= x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
            }
            if (!inside) {
                // Fatal, so a misplaced banner reports its first stray pixel and not thousands of
                // them.
                ASSERT_EQ(s.at(x, y), 0) << "pixel " << x << "," << y;
            }
        }
    }
    for (const Box& b : boxes) {
        EXPECT_GE(s.indices(b.x, b.y, b.x + b.w, b.y + b.h).size(), 12u) << "banner at " << b.y;
    }
}

TEST(StoredImages, KeyedPicturesHaveASeeThroughBorder) {
    // Drawn scaled or turned, a coloured edge would show the picture's rectangle.
    for (const char* name : {"title_m", "title_m2", "title_key", "message", "icon"}) {
        SCOPED_TRACE(name);
        const Stored s = stored(name);
        // Gathers the four one-pixel edges into one set. The corners are visited twice, which a
        // set absorbs.
        std::set<int> edge = s.indices(0, 0, s.w, 1);
        for (int i : s.indices(0, s.h - 1, s.w, s.h)) {
            edge.insert(i);
        }
        for (int i : s.indices(0, 0, 1, s.h)) {
            edge.insert(i);
        }
        for (int i : s.indices(s.w - 1, 0, s.w, s.h)) {
            edge.insert(i);
        }
        EXPECT_EQ(edge, (std::set<int>{0}));
    }
}

TEST(StoredImages, AboutPictureLeavesTheButtonCornerCalm) {
    // The OK! button lies over the lower right of the picture.
    const Stored s = stored("about");
    // Up to three indices are allowed in this 65 x 90 corner, while the whole picture must use at
    // least ten of its 16, so a nearly flat picture cannot pass.
    EXPECT_LE(s.indices(255, 150, 320, 240).size(), 3u);
    EXPECT_GE(s.indices().size(), 10u);
}

TEST(StoredImages, AboutPicturesStarsKeepClearOfItsLetters) {
    // A star on a letter or beside one reads as part of it ("start" as "stait", the slash of
    // "on / off" lost): stars have a colour of their own, and no letter's colour (the gold,
    // grey and white of the text, the title's golds) lies within two pixels of one.
    constexpr int STAR = 14;
    const std::set<int> letters = {8, 9, 10, 12, 13};
    const Stored s = stored("about");
    int stars = 0;
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            if (s.at(x, y) != STAR) {
                continue;
            }
            ++stars;
            const std::set<int> near = s.indices(std::max(0, x - 2), std::max(0, y - 2),
                                                 std::min(s.w, x + 3), std::min(s.h, y + 3));
            for (const int i : near) {
                EXPECT_EQ(letters.count(i), 0u) << "a star at " << x << "," << y;
            }
        }
    }
    EXPECT_GE(stars, 100);  // and there is a starry sky
}

}  // namespace
