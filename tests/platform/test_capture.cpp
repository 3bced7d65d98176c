#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/checksums.h"
#include "platform/headless/capture.h"

namespace {

const uint8_t* bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

// CRC-32 seals replay files; Adler-32 ends a PNG's stream where no zlib makes it.
TEST(Checksums, MatchTheirKnownValues) {
    EXPECT_EQ(crc32(bytes("IEND"), 4), 0xAE426082u);
    EXPECT_EQ(crc32(bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(adler32(bytes("Wikipedia"), 9), 0x11E60398u);
}

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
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
