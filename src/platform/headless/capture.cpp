#include "platform/headless/capture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "base/checksums.h"

namespace platform {

namespace {

void put_be32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(v >> shift));
    }
}

void put_le32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<uint8_t>(v >> shift));
    }
}

void put_le16(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

void put_text(std::vector<uint8_t>* out, const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        out->push_back(static_cast<uint8_t>(*p));
    }
}

// Length, type, data, and the CRC over type and data.
void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    const size_t type_at = out->size();
    put_text(out, type);
    out->insert(out->end(), data.begin(), data.end());
    put_be32(out, crc32(out->data() + type_at, out->size() - type_at));
}

// A zlib stream of stored deflate blocks: no compression, no dependency.
std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    constexpr size_t MAX_STORED = 65535;
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min(MAX_STORED, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        put_le16(&z, static_cast<uint16_t>(n));
        put_le16(&z, static_cast<uint16_t>(~n));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put_be32(&z, adler32(raw.data(), raw.size()));
    return z;
}

}  // namespace

std::vector<uint8_t> indexed_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                                 int32_t height, const Rgb* palette) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(&ihdr, static_cast<uint32_t>(width));
    put_be32(&ihdr, static_cast<uint32_t>(height));
    // 8 bits, colour type 3 (indexed), deflate, adaptive filters, no interlace.
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
    put_chunk(&png, "IHDR", ihdr);
    std::vector<uint8_t> plte;
    for (int i = 0; i < 256; ++i) {
        plte.insert(plte.end(), {palette[i].r, palette[i].g, palette[i].b});
    }
    put_chunk(&png, "PLTE", plte);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = top_left + static_cast<intptr_t>(y) * row_step;
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), row, row + width);
    }
    put_chunk(&png, "IDAT", zlib_stored(raw));
    put_chunk(&png, "IEND", {});
    return png;
}

std::vector<uint8_t> wav_u8_mono(const std::vector<uint8_t>& samples, uint32_t rate) {
    const auto n = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> wav;
    put_text(&wav, "RIFF");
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

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace platform
