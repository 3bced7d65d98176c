/*
 * Builds a whole PNG file in memory by appending chunks in order to one byte vector: signature and
 * IHDR, a palette if the picture is indexed, one IDAT with all rows, IEND. Both public writers
 * first gather the rows in one raw buffer, which is compressed in a single call. HG_HAVE_ZLIB
 * decides at compile time whether zlib or the local code supplies the CRC and the zlib stream; the
 * chunk code is the same either way.
 */
#include "platform/png/png.h"

#include <algorithm>

#if HG_HAVE_ZLIB
#include <zlib.h>
#else
#include "base/checksums.h"
#include "base/le_bytes.h"
#endif

namespace platform {

namespace {

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs: 13 goes out as 00
// 00 00 0D.
void put_be32(std::vector<uint8_t>* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(static_cast<uint8_t>(v >> shift));
    }
}

#if HG_HAVE_ZLIB

uint32_t chunk_crc(const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(::crc32(::crc32(0, nullptr, 0), p, static_cast<uInt>(n)));
}

std::vector<uint8_t> zlib_stream(const std::vector<uint8_t>& raw, PngPacking packing) {
    // n goes into compress2 as the room available, here the worst case for this input, and comes
    // back as the bytes used; the resize below cuts off the rest.
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(n);
    const int level = packing == PngPacking::Fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
    if (compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
        return {};
    }
    z.resize(n);
    return z;
}

#else

uint32_t chunk_crc(const uint8_t* p, size_t n) {
    return crc32(p, n);
}

// Where the target has no zlib (Debian's Emscripten brings none), the stream is made of
// stored deflate blocks: the same picture, uncompressed.
std::vector<uint8_t> zlib_stream(const std::vector<uint8_t>& raw, PngPacking /*packing*/) {
    // A stored block gives its length in 16 bits, so longer data is split: 70,000 bytes become a
    // block of 65,535 and a last one of 4,465.
    constexpr size_t MAX_STORED = 65535;
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    // The test comes last so that empty input still gets one final block of length 0; a deflate
    // stream needs a final block.
    do {
        const size_t n = std::min(MAX_STORED, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        append_le(&z, static_cast<uint16_t>(n), 2);
        // Deflate wants the length's complement after it as a check: 4,465 is 0x1171, followed by
        // 0xEE8E.
        append_le(&z, static_cast<uint16_t>(~n), 2);
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // The checksum covers the uncompressed bytes and, unlike the block lengths, is stored
    // big-endian.
    put_be32(&z, adler32(raw.data(), raw.size()));
    return z;
}

#endif

// Length, type, data, and the CRC over type and data.
void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    // The CRC starts at the type, so the length just written stays out of it.
    const size_t type_at = out->size();
    for (const char* p = type; *p != 0; ++p) {
        out->push_back(static_cast<uint8_t>(*p));
    }
    out->insert(out->end(), data.begin(), data.end());
    put_be32(out, chunk_crc(out->data() + type_at, out->size() - type_at));
}

// The signature and the header of a PNG of 8-bit samples in colour_type, without interlace.
std::vector<uint8_t> png_start(int32_t width, int32_t height, uint8_t colour_type) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put_be32(&ihdr, static_cast<uint32_t>(width));
    put_be32(&ihdr, static_cast<uint32_t>(height));
    // 8 bits, the colour type, deflate, adaptive filters, no interlace.
    ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, 0});
    put_chunk(&png, "IHDR", ihdr);
    return png;
}

// The image data of rows that each start with filter type 0 (none), and the end.
void png_finish(std::vector<uint8_t>* png, const std::vector<uint8_t>& raw, PngPacking packing) {
    put_chunk(png, "IDAT", zlib_stream(raw, packing));
    put_chunk(png, "IEND", {});
}

}  // namespace

std::vector<uint8_t> indexed_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                                 int32_t height, const Rgb* palette, PngPacking packing) {
    // Colour type 3 means palette indices, which requires a PLTE chunk before the image data.
    std::vector<uint8_t> png = png_start(width, height, 3);
    std::vector<uint8_t> plte;
    for (int i = 0; i < 256; ++i) {
        plte.insert(plte.end(), {palette[i].r, palette[i].g, palette[i].b});
    }
    put_chunk(&png, "PLTE", plte);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (int32_t y = 0; y < height; ++y) {
        // Widened before multiplying, so a large picture cannot overflow 32 bits; a negative
        // row_step walks backwards through memory.
        const uint8_t* row = top_left + static_cast<intptr_t>(y) * row_step;
        raw.push_back(0);
        raw.insert(raw.end(), row, row + width);
    }
    png_finish(&png, raw, packing);
    return png;
}

std::vector<uint8_t> rgb_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                             int32_t height, const Rgb* palette, PngPacking packing) {
    // Colour type 2 stores three bytes per pixel, so no PLTE is written and a row takes 3 * width
    // + 1 bytes.
    std::vector<uint8_t> png = png_start(width, height, 2);
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(3 * width + 1) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = top_left + static_cast<intptr_t>(y) * row_step;
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x) {
            const Rgb c = palette[row[x]];
            raw.insert(raw.end(), {c.r, c.g, c.b});
        }
    }
    png_finish(&png, raw, packing);
    return png;
}

}  // namespace platform
