/*
 * Builds a WAV file in memory from unsigned 8-bit mono samples. Small helpers append the header's
 * tags and little-endian numbers in file order, and the samples follow unchanged.
 */
#include "platform/headless/capture.h"

#include <cstdio>

#include "platform/disk/system_disk.h"

namespace platform {

namespace {

// Lowest byte first, whatever the machine's own order: 0x12345678 is appended as 78 56 34 12.
void put_le32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<uint8_t>(v >> shift));
    }
}

void put_text(std::vector<uint8_t>* out, const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        out->push_back(static_cast<uint8_t>(*p));
    }
}

void put_le16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::vector<uint8_t> wav_u8_mono(const std::vector<uint8_t>& samples, uint32_t rate) {
    const auto n = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> wav;
    put_text(&wav, "RIFF");
    // 36 is what follows this field ahead of the samples: 4 for WAVE, 8 + 16 for the fmt chunk, 8
    // for the data chunk's header. 1000 samples give 1036.
    put_le32(&wav, 36 + n);
    put_text(&wav, "WAVEfmt ");
    put_le32(&wav, 16);
    put_le16(&wav, 1);  // PCM
    put_le16(&wav, 1);  // mono
    put_le32(&wav, rate);
    put_le32(&wav, rate);  // bytes per second
    put_le16(&wav, 1);     // bytes per sample frame
    put_le16(&wav, 8);     // bits per sample
    put_text(&wav, "data");
    put_le32(&wav, n);
    wav.insert(wav.end(), samples.begin(), samples.end());
    if (n % 2 != 0) {
        wav.push_back(0);  // chunks are padded to an even length
    }
    return wav;
}

}  // namespace platform
