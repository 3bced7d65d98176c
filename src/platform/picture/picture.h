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

}  // namespace platform
