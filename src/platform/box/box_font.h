// The font of the game's boxes: glyphs with 16 levels of coverage, rendered at build time
// (gen_glyphs.py beside it writes generated/box_glyphs.cpp) for printable ASCII and the other
// characters of the game's own texts. Text is drawn by blending ink over the paper it lies on.
#pragma once

#include <cstdint>

#include "platform/picture/font.h"

namespace platform {

struct BoxGlyph {
    uint32_t code;
    int8_t advance;    // from this glyph's pen position to the next
    int8_t left, top;  // the bitmap's corner from the pen at the top of the line
    int8_t width, height;
    const char* coverage;  // width x height hex digits, rows top first: 0 none, f full
};

extern const BoxGlyph box_glyphs[];  // by code, ascending
extern const int32_t BOX_GLYPH_COUNT;
extern const int32_t BOX_FONT_HEIGHT;  // of one line

// The glyph of code, or of '?' when the font lacks it.
const BoxGlyph& box_glyph(uint32_t code);

// The width of a line of UTF-8 text.
int32_t box_text_width(const char* utf8);

// Draws a line of UTF-8 text with the top of the line at y, clipped to the image: each
// pixel becomes paper + (ink - paper) * coverage / 15, channel by channel.
void draw_box_text(const ArgbImage& image, int32_t x, int32_t y, const char* utf8, uint32_t ink,
                   uint32_t paper);

}  // namespace platform
