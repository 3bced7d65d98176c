/*
 * Turns 8-bit palette pictures into ARGB images: a PaletteLut gives the colour of each index, and
 * convert_picture fills the whole image, black wherever the picture does not reach.
 * place_on_screen chooses a whole scale and a centred origin. show_picture refreshes the table,
 * keeps the picture and draws it at that place, which it returns so that draw_text_on_screen can
 * put text in the same coordinates.
 */
#include "platform/picture/picture.h"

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
    // A clipped start can fall on the second half of a source pixel. With org_x = -3, x0 = 0 and
    // x1 = 6, pixel 0 shows source 1, the pairs 1-2 and 3-4 show sources 2 and 3, and pixel 5
    // shows the first half of source 4.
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

// Destination pixels [x0, x1) of a row scaled by k; pixel x shows source pixel
// (x - org_x) / k.
void convert_row_scaled(uint32_t* __restrict row, const uint8_t* __restrict src,
                        const uint32_t* lut, int32_t org_x, int32_t x0, int32_t x1, int32_t k) {
    for (int32_t x = x0; x < x1; ++x) {
        row[x] = lut[src[(x - org_x) / k]];
    }
}

}  // namespace

void update_lut(PaletteLut* lut, const Rgb* palette) {
    // Without the valid flag, a zeroed table would match an all-black palette and argb would be
    // used before it was filled.
    if (lut->valid && std::memcmp(lut->source, palette, sizeof lut->source) == 0) {
        return;
    }
    std::memcpy(lut->source, palette, sizeof lut->source);
    for (int i = 0; i < 256; ++i) {
        lut->argb[i] = argb(palette[i]);
    }
    lut->valid = true;
}

Placement placement_of(const Picture& picture) {
    return {picture.org_x, picture.org_y, picture.f_ex ? 2 : 1};
}

void convert_picture(const Picture& picture, const uint32_t* lut, const ArgbImage& image) {
    convert_picture(picture, lut, image, placement_of(picture));
}

void convert_picture(const Picture& picture, const uint32_t* lut, const ArgbImage& image,
                     Placement at) {
    const int32_t k = std::max(at.k, 1);
    const int32_t wide = std::max(picture.scr_wide, 0) * k;
    const int32_t hight = std::max(picture.scr_hight, 0) * k;
    // The picture's span in the image, clipped.
    const int32_t x0 = std::clamp(at.x, 0, image.width);
    // For an image 640 wide, a picture 640 wide at x = -10 gives x0 = 0 and x1 = 630, and the last
    // 10 columns stay black.
    const int32_t x1 = std::clamp(at.x + wide, 0, image.width);
    const int32_t y0 = std::clamp(at.y, 0, image.height);
    const int32_t y1 = std::clamp(at.y + hight, 0, image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        uint32_t* row = image.pixels + static_cast<intptr_t>(y) * image.pitch;
        if (y < y0 || y >= y1 || x0 >= x1) {
            std::fill(row, row + image.width, ARGB_BLACK);
            continue;
        }
        const int32_t py = y - at.y;
        // y > y0 matters when the picture starts above the image: at at.y = -1 and k = 2, row 0
        // has py = 1 but no row above to copy, so it is converted from source row 0.
        if (k > 1 && y > y0 && py % k != 0) {
            // The later rows of a scaled picture row repeat its first.
            std::memcpy(row, row - image.pitch, static_cast<size_t>(image.width) * 4);
            continue;
        }
        std::fill(row, row + x0, ARGB_BLACK);
        const uint8_t* src = picture.top_left + static_cast<intptr_t>(py / k) * picture.row_step;
        if (k == 1) {
            convert_row(row + x0, src + (x0 - at.x), lut, x1 - x0);
        } else if (k == 2) {
            convert_row_doubled(row, src, lut, at.x, x0, x1);
        } else {
            convert_row_scaled(row, src, lut, at.x, x0, x1, k);
        }
        std::fill(row + x1, row + image.width, ARGB_BLACK);
    }
}

ScreenPlace place_on_screen(const Picture& shown, int32_t width, int32_t height, int32_t full_w,
                            int32_t full_h) {
    if (full_w > 0 && full_h > 0) {
        // A 640 x 480 screen in a 1920 x 1080 image gets k = min(3, 2) = 2 and its origin at (320,
        // 60). In a smaller image k stays 1 and the origin can be negative; convert_picture clips
        // the rest.
        const int32_t k = std::max(1, std::min(width / full_w, height / full_h));
        return {(width - k * full_w) / 2, (height - k * full_h) / 2, k, 1};
    }
    const bool any = shown.top_left != nullptr;
    const int32_t w = any ? std::max(shown.scr_wide, 1) : 320;
    const int32_t h = any ? std::max(shown.scr_hight, 1) : 240;
    const int32_t k = std::max(1, std::min(width / w, height / h));
    // The denominator 2 cancels the doubling that placement_of gives an f_ex picture: 2 * k / 2 is
    // k, the scale that w and h were measured for.
    return {(width - k * w) / 2, (height - k * h) / 2, k, any && shown.f_ex ? 2 : 1};
}

ScreenPlace show_picture(ShownPicture* shown, const Picture& picture, const ArgbImage& image,
                         int32_t full_w, int32_t full_h) {
    update_lut(&shown->lut, picture.palette);
    shown->picture = picture;
    const ScreenPlace s = place_on_screen(picture, image.width, image.height, full_w, full_h);
    const Placement own = placement_of(picture);
    // Multiplying before dividing keeps the scale exact: 2 * 3 / 2 is 3, where 3 / 2 taken first
    // would make it 2.
    convert_picture(
        picture, shown->lut.argb, image,
        {s.x + own.x * s.num / s.den, s.y + own.y * s.num / s.den, own.k * s.num / s.den});
    return s;
}

void draw_text_on_screen(const ArgbImage& image, ScreenPlace at, int32_t x, int32_t y,
                         const char* utf8) {
    // With num 3 and den 2, text at x = 10 starts 15 pixels right of at.x and is drawn at scale 3.
    draw_text_argb(image, at.x + x * at.num / at.den, at.y + y * at.num / at.den, utf8,
                   std::max(1, TEXT_SCALE * at.num / at.den), ARGB_WHITE, ARGB_BLACK);
}

}  // namespace platform
