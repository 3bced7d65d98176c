/*
 * Converts an 8-bit palette picture to 32-bit pixels in an image, with black wherever the picture
 * does not reach. update_lut prepares the colour table, which has to be current before
 * convert_picture gets it. convert_picture clips the picture to the image and writes each row as
 * left border, pixels and right border, at single or double size.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

void convert_row(uint32_t* __restrict d, const uint8_t* __restrict s, const uint32_t* lut,
                 int32_t n) {
    for (int32_t x = 0; x < n; ++x) {
        d[x] = lut[s[x]];
    }
}

// Destination pixels [x0, x1) of a doubled row; pixel x shows source pixel (x - org_x) / 2.
void convert_row_doubled(uint32_t* __restrict row, const uint8_t* __restrict src,
                         const uint32_t* lut, int32_t org_x, int32_t x0, int32_t x1) {
    int32_t x = x0;
    // Clipping can start the row on the second half of a pair. With org_x -3, x0 0 and x1 4, pixel
    // 0 shows source 1, pixels 1 and 2 show source 2, and the last test below gives pixel 3 source
    // 3.
    if (x < x1 && ((x - org_x) & 1) != 0) {
        row[x] = lut[src[(x - org_x) >> 1]];
        ++x;
    }
    // Now x - org_x is even: each source pixel gives two.
    const uint8_t* s = src + ((x - org_x) >> 1);
    uint32_t* d = row + x;
    const int32_t pairs = (x1 - x) / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        const uint32_t c = lut[s[i]];
        d[2 * i] = c;
        d[2 * i + 1] = c;
    }
    if (((x1 - x) & 1) != 0) {
        d[2 * pairs] = lut[s[pairs]];
    }
}

}  // namespace

void update_lut(PaletteLut* lut, const Rgb* palette) {
    // The valid flag keeps a table that was never filled from passing as a match.
    if (lut->valid && std::memcmp(lut->source, palette, sizeof lut->source) == 0) {
        return;
    }
    std::memcpy(lut->source, palette, sizeof lut->source);
    for (int i = 0; i < 256; ++i) {
        lut->argb[i] = argb(palette[i]);
    }
    lut->valid = true;
}

void convert_picture(const Picture& picture, const uint32_t* lut, const ArgbImage& image) {
    const int32_t k = picture.f_ex ? 2 : 1;
    // A negative size counts as zero, which gives an empty span and an all-black image.
    const int32_t wide = std::max(picture.scr_wide, 0) * k;
    const int32_t hight = std::max(picture.scr_hight, 0) * k;
    // The picture's span in the image, clipped.
    const int32_t x0 = std::clamp(picture.org_x, 0, image.width);
    const int32_t x1 = std::clamp(picture.org_x + wide, 0, image.width);
    const int32_t y0 = std::clamp(picture.org_y, 0, image.height);
    const int32_t y1 = std::clamp(picture.org_y + hight, 0, image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        uint32_t* row = image.pixels + static_cast<intptr_t>(y) * image.pitch;
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::fill(row, row + image.width, ARGB_BLACK);
            continue;
        }
        const int32_t py = y - picture.org_y;
        // The first visible row is always converted, since there may be no row above to copy: with
        // org_y -1, row 0 has py 1 and comes from source row 0. The copy takes the black borders
        // along.
        if (k == 2 && y > y0 && py % 2 == 1) {
            // The second row of a doubled picture row repeats the first.
            std::memcpy(row, row - image.pitch, static_cast<size_t>(image.width) * 4);
            continue;
        }
        std::fill(row, row + x0, ARGB_BLACK);
        const uint8_t* src = picture.top_left + static_cast<intptr_t>(py / k) * picture.row_step;
        if (k == 1) {
            // A picture cut off on the left starts further into its source row: org_x -5 gives x0
            // 0 and source pixel 5.
            convert_row(row + x0, src + (x0 - picture.org_x), lut, x1 - x0);
        } else {
            convert_row_doubled(row, src, lut, picture.org_x, x0, x1);
        }
        std::fill(row + x1, row + image.width, ARGB_BLACK);
    }
}

}  // namespace platform
