/*
 * Checks the PNG and WAV writers by reading their output back with small parsers and comparing it
 * with pixels and samples the tests made up. A PNG goes through chunks_of, which splits it and
 * checks each CRC, and its image data then through unstore, which undoes the zlib wrapping. Both
 * parsers report mismatches as test failures and rely on crc32 and adler32, which have a test of
 * their own against known values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/checksums.h"
#include "platform/headless/capture.h"

namespace {

// PNG and the zlib trailer store numbers highest byte first. The casts come before the shifts so
// that a byte of 0x80 or more is not shifted into the sign bit of an int.
uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

const uint8_t* bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(Checksums, MatchTheirKnownValues) {
    EXPECT_EQ(crc32(bytes("IEND"), 4), 0xAE426082u);
    EXPECT_EQ(crc32(bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(adler32(bytes("Wikipedia"), 9), 0x11E60398u);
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
    // A chunk is its data plus 12 bytes: length, type and CRC, four each. An IHDR with 13 data
    // bytes moves at from 8 to 33, and an empty IEND still meets the condition exactly.
    while (at + 12 <= png.size()) {
        const uint32_t n = be32(&png[at]);
        EXPECT_LE(at + 12 + n, png.size());
        // The CRC covers the type and the data but not the length field.
        EXPECT_EQ(crc32(&png[at + 4], n + 4), be32(&png[at + 8 + n]));
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + n)});
        at += 12 + n;
    }
    EXPECT_EQ(at, png.size());
    return chunks;
}

// The raw bytes of a zlib stream made of stored blocks.
std::vector<uint8_t> unstore(const std::vector<uint8_t>& z) {
    std::vector<uint8_t> raw;
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ((z[0] << 8 | z[1]) % 31, 0);  // the header check
    size_t at = 2;
    // Each stored block starts with five bytes: a header whose lowest bit marks the last block,
    // then the length and its complement, low byte first.
    for (bool last = false; !last;) {
        last = (z.at(at) & 1) != 0;
        EXPECT_EQ(z[at] & 6, 0);  // stored
        const uint16_t len = static_cast<uint16_t>(z.at(at + 1) | z.at(at + 2) << 8);
        const uint16_t nlen = static_cast<uint16_t>(z.at(at + 3) | z.at(at + 4) << 8);
        // The complement is worked out as an int, so without the cast an nlen of 0 would give -1
        // and not 65535.
        EXPECT_EQ(static_cast<uint16_t>(~nlen), len);
        raw.insert(raw.end(), z.begin() + at + 5, z.begin() + at + 5 + len);
        at += 5 + len;
    }
    EXPECT_EQ(be32(&z.at(at)), adler32(raw.data(), raw.size()));
    EXPECT_EQ(at + 4, z.size());
    return raw;
}

TEST(IndexedPng, HoldsThePaletteAndTheRowsTopFirst) {
    // 320 x 240 from a bottom-up buffer: the stream needs two stored blocks.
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
    EXPECT_EQ(chunks[1].data[3 * 200 + 1], 55);
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");
    const std::vector<uint8_t> raw = unstore(chunks[2].data);
    // A filter byte in front of each row makes 321 x 240 = 77,040 bytes, more than the 65,535 one
    // stored block can hold.
    ASSERT_EQ(raw.size(), static_cast<size_t>(w + 1) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = &raw[static_cast<size_t>(y) * (w + 1)];
        ASSERT_EQ(line[0], 0) << y;  // no filter
        // Output row y is memory row h - 1 - y: column 5 holds 244 for y = 0 and 5 for y = 239.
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
    // Each row is a filter byte and three RGB triples, ten bytes in all. Index 4 becomes 40, 4,
    // 200.
    const std::vector<uint8_t> want = {0, 40, 4, 200, 50, 5, 200, 60, 6, 200,
                                       0, 10, 1, 200, 20, 2, 200, 30, 3, 200};
    EXPECT_EQ(unstore(chunks[1].data), want);
}

TEST(Wav, IsEightBitMonoWithEvenChunks) {
    const std::vector<uint8_t> samples = {0x80, 0x81, 0x7F};
    const std::vector<uint8_t> wav = platform::wav_u8_mono(samples, 11025);
    // Three samples leave the data chunk odd, so one pad byte follows: 44 + 3 + 1 = 48.
    ASSERT_EQ(wav.size(), 44u + 4u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(le32(&wav[4]), 36u + 3u);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[22], 1);              // mono
    EXPECT_EQ(le32(&wav[24]), 11025u);  // rate
    EXPECT_EQ(le32(&wav[28]), 11025u);  // bytes per second
    EXPECT_EQ(wav[34], 8);              // bits
    EXPECT_EQ(le32(&wav[40]), 3u);      // data bytes, without the pad byte
    EXPECT_EQ(wav[46], 0x7F);
    EXPECT_EQ(wav[47], 0);
}

}  // namespace
