// Turning a presented 8-bit picture into true-colour pixels: one lookup per pixel through
// the palette's 256 colours, the picture placed at its origin, 1:1 or each pixel as a
// 2 x 2 block (or, on a full screen, a larger square), everything around it black.
#pragma once

#include <cstdint>

#include "platform/picture/font.h"
#include "platform/platform.h"

namespace platform {

constexpr uint32_t ARGB_BLACK = 0xFF000000;
constexpr uint32_t ARGB_WHITE = 0xFFFFFFFF;

inline uint32_t argb(Rgb c) {
    return 0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
}

// The palette as ARGB pixels, rebuilt only when the palette's colours change.
struct PaletteLut {
    uint32_t argb[256];
    Rgb source[256];
    bool valid;
};

void update_lut(PaletteLut* lut, const Rgb* palette);

// Where the picture lands in an image: its top-left pixel, and the side of the square each
// picture pixel becomes.
struct Placement {
    int32_t x;
    int32_t y;
    int32_t k;
};

// The picture's own placement: at (org_x, org_y), 2 x 2 blocks when f_ex is set.
Placement placement_of(const Picture& picture);

// Fills the whole image: the picture through lut at its own placement, clipped to the image.
void convert_picture(const Picture& picture, const uint32_t* lut, const ArgbImage& image);
// The same at the given placement (k below 1 counts as 1).
void convert_picture(const Picture& picture, const uint32_t* lut, const ArgbImage& image,
                     Placement at);

// Where a backend shows the pictures in an image of its own (a window's client area, a whole
// monitor): the picture's pixel (x, y) lands at (x + px * num / den, y + py * num / den).
struct ScreenPlace {
    int32_t x;
    int32_t y;
    int32_t num;
    int32_t den;
};

// The picture a backend shows, kept to lay it out again for a new size and for F12.
struct ShownPicture {
    Picture picture;
    PaletteLut lut;
};

// A full screen (full_w and full_h above 0: the row's screen) shows that screen scaled by
// the largest whole factor that fits, centred on black. A window shows the picture (at the
// window rows' origin, (0, 0)) as large as a whole factor allows, centred on black: at the
// row's own size that is 1:1 or doubled. Before any picture, a window counts as 320 x 240.
ScreenPlace place_on_screen(const Picture& shown, int32_t width, int32_t height, int32_t full_w,
                            int32_t full_h);

// Keeps picture as the one shown and converts it into the whole image, laid out so; returns
// where it went.
ScreenPlace show_picture(ShownPicture* shown, const Picture& picture, const ArgbImage& image,
                         int32_t full_w, int32_t full_h);

// Text over the picture at the picture's pixel (x, y), in white on black, scaled with it.
void draw_text_on_screen(const ArgbImage& image, ScreenPlace at, int32_t x, int32_t y,
                         const char* utf8);

}  // namespace platform
