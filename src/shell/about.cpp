/*
 * Turns a stored 16-colour bitmap into RGB pixels and hands them to the platform's about box.
 * open_about_box looks the picture up and load_about_image checks and decodes it into a local
 * image that lives until the box call returns. A picture that is absent or rejected leaves that
 * image at 0 by 0, and the box is opened all the same.
 */
#include "shell/about.h"

#include "base/le_bytes.h"
#include "graphics/bitmap.h"
#include "shell/game.h"

namespace {

constexpr size_t HEADER_BYTES = 40;
constexpr size_t COLOURS = 16;
constexpr int32_t MAX_SIDE = 4096;

}  // namespace

bool load_about_image(const uint8_t* dib, size_t size, AboutImage* image) {
    // The size test comes first so that the header reads stay inside the buffer: at least 40 + 16
    // * 4 = 104 bytes.
    if (size < HEADER_BYTES + COLOURS * 4 || read_le32u(dib) != HEADER_BYTES) {
        return false;
    }
    const auto w = static_cast<int32_t>(read_le32u(dib + 4));
    const auto h = static_cast<int32_t>(read_le32u(dib + 8));
    const uint32_t colours_used = read_le32u(dib + 32);
    // Bounding h at -MAX_SIDE also keeps the negation below from overflowing.
    if (read_le16(dib + 12) != 1 || read_le16(dib + 14) != 4 || read_le32u(dib + 16) != 0 ||
        w <= 0 || w > MAX_SIDE || h == 0 || h < -MAX_SIDE || h > MAX_SIDE ||
        (colours_used != 0 && colours_used != COLOURS)) {
        return false;
    }
    const int32_t rows = h < 0 ? -h : h;
    // Rows are padded to 4 bytes: a width of 9 takes 36 bits, (36 + 31) / 32 = 2 words, so 8
    // bytes.
    const size_t stride = (static_cast<size_t>(w) * 4 + 31) / 32 * 4;
    const size_t pixels_at = HEADER_BYTES + COLOURS * 4;
    if (size < pixels_at + stride * static_cast<size_t>(rows)) {
        return false;
    }
    platform::Rgb table[COLOURS];
    for (size_t i = 0; i < COLOURS; ++i) {
        const uint8_t* q = dib + HEADER_BYTES + i * 4;
        // Table entries are stored blue, green, red.
        table[i] = {q[2], q[1], q[0]};
    }
    image->width = w;
    image->height = rows;
    image->pixels.resize(static_cast<size_t>(w) * rows);
    for (int32_t y = 0; y < rows; ++y) {
        // Positive heights are stored bottom row first.
        const int32_t stored_row = h > 0 ? rows - 1 - y : y;
        const uint8_t* row = dib + pixels_at + stride * static_cast<size_t>(stored_row);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t pair = row[x / 2];
            // The left pixel of a pair is in the high four bits.
            const uint8_t index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
            image->pixels[static_cast<size_t>(y) * w + x] = table[index];
        }
    }
    return true;
}

void open_about_box(Game& g) {
    // The picture is loaded when the box opens and dropped when it closes.
    AboutImage image;
    const uint8_t* dib = nullptr;
    size_t size = 0;
    if (find_stored_image("about", &dib, &size)) {
        load_about_image(dib, size, &image);
    }
    const platform::AboutPicture picture = {image.width, image.height, image.pixels.data()};
    g.plat->about_box("Hoxen Glimp! について", "About Hoxen Glimp!", picture);
}
