// The one PNG writer: chunks with their check sums, the palette, the rows top first.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/png/png.h"

namespace {

// Takes the output of the two PNG writers apart again and compares what is inside with the pixels
// that went in. chunks_of splits the file, reading big-endian lengths and check sums through be32,
// and inflate_whole unpacks the IDAT data into raw lines. Both tests pass a bottom-up buffer as a
// pointer to its last memory row with a negative stride.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits a PNG into its chunks, checking each chunk's CRC.
std::vector<Chunk> chunks_of(const std::vector<uint8_t>& png) {
    std::vector<Chunk> chunks;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    size_t at = 8;
    // Length, type and check sum take 12 bytes, the size of an empty chunk. Fewer bytes than that
    // at the end stop the loop and fail the size check after it.
    while (at + 12 <= png.size()) {
        const uint32_t n = be32(&png[at]);
        EXPECT_LE(at + 12 + n, png.size());
        // The check sum covers the type and the data but not the length, hence n + 4 bytes from at
        // + 4.
        EXPECT_EQ(crc32(0, &png[at + 4], n + 4), be32(&png[at + 8 + n]));
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + n)});
        at += 12 + n;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

// The raw bytes of a whole zlib stream of at most max bytes.
std::vector<uint8_t> inflate_whole(const std::vector<uint8_t>& z, size_t max) {
    // One byte of room beyond max lets a stream that is one byte too long unpack, so that the
    // caller's size check sees it; a longer one fails in uncompress.
    std::vector<uint8_t> raw(max + 1);
    uLongf n = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &n, z.data(), static_cast<uLong>(z.size())), Z_OK);
    raw.resize(n);
    return raw;
}

TEST(IndexedPng, HoldsThePaletteAndTheRowsTopFirst) {
    // 320 x 240 from a bottom-up buffer, compressed to a fraction of its size.
    const int w = 320, h = 240;
    std::vector<uint8_t> memory(static_cast<size_t>(w) * h);
    for (int row = 0; row < h; ++row) {
        for (int x = 0; x < w; ++x) {
            memory[static_cast<size_t>(row) * w + x] = static_cast<uint8_t>(row + x);
        }
    }
    platform::Rgb palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
    }
    const uint8_t* top = &memory[static_cast<size_t>(h - 1) * w];
    const std::vector<Chunk> chunks = chunks_of(platform::indexed_png(top, -w, w, h, palette));
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(be32(&chunks[0].data[0]), 320u);
    EXPECT_EQ(be32(&chunks[0].data[4]), 240u);
    EXPECT_EQ(chunks[0].data[8], 8);  // bits
    EXPECT_EQ(chunks[0].data[9], 3);  // indexed
    EXPECT_EQ(chunks[1].type, "PLTE");
    ASSERT_EQ(chunks[1].data.size(), 768u);
    // Entry 200 starts at byte 600, so byte 601 is its green: 255 - 200 = 55.
    EXPECT_EQ(chunks[1].data[3 * 200 + 1], 55);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    EXPECT_LT(chunks[2].data.size(), static_cast<size_t>(w) * h / 4);
    const std::vector<uint8_t> raw = inflate_whole(chunks[2].data, static_cast<size_t>(w + 1) * h);
    ASSERT_EQ(raw.size(), static_cast<size_t>(w + 1) * h);
    for (int y = 0; y < h; ++y) {
        // Each raw line is a filter byte and then w indices, so lines lie 321 bytes apart.
        const uint8_t* line = &raw[static_cast<size_t>(y) * (w + 1)];
        ASSERT_EQ(line[0], 0) << y;  // no filter
        ASSERT_EQ(line[1 + 5], static_cast<uint8_t>(h - 1 - y + 5)) << y;
    }
}

TEST(RgbPng, TurnsEachIndexIntoItsColourRowsTopFirst) {
    const int w = 3, h = 2;
    const uint8_t memory[] = {1, 2, 3, 4, 5, 6};  // bottom-up: the top row is 4 5 6
    platform::Rgb palette[256] = {};
    for (int i = 0; i < 256; ++i) {
        palette[i] = {static_cast<uint8_t>(10 * i), static_cast<uint8_t>(i), 200};
    }
    const std::vector<Chunk> chunks = chunks_of(platform::rgb_png(memory + w, -w, w, h, palette));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(be32(&chunks[0].data[0]), 3u);
    EXPECT_EQ(be32(&chunks[0].data[4]), 2u);
    EXPECT_EQ(chunks[0].data[8], 8);  // bits
    EXPECT_EQ(chunks[0].data[9], 2);  // true colour
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    // Each line is a filter byte and three RGB triples. Index 4, first in the top row, becomes 40,
    // 4, 200.
    const std::vector<uint8_t> want = {0, 40, 4, 200, 50, 5, 200, 60, 6, 200,
                                       0, 10, 1, 200, 20, 2, 200, 30, 3, 200};
    EXPECT_EQ(inflate_whole(chunks[1].data, want.size()), want);
}

}  // namespace
