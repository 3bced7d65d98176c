/*
 * Looks up glyphs by character code, measures lines and blends them into an image. Measuring and
 * drawing both walk the text with next_code and add up the same advances, so the width from
 * box_text_width is how far draw_box_text moves the pen.
 */
#include "platform/box/box_font.h"

#include <algorithm>

namespace platform {

namespace {

int32_t level(char hex) {
    return hex <= '9' ? hex - '0' : hex - 'a' + 10;
}

uint32_t blend(uint32_t ink, uint32_t paper, int32_t coverage) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t i = static_cast<int32_t>(ink >> shift & 0xFF);
        const int32_t p = static_cast<int32_t>(paper >> shift & 0xFF);
        // The difference has to be signed, as ink may be darker than paper: ink 0 on paper 192 at
        // coverage 5 gives 192 - 64 = 128.
        out |= static_cast<uint32_t>(p + (i - p) * coverage / 15) << shift;
    }
    return out;
}

void draw_glyph(const ArgbImage& image, int32_t x, int32_t y, const BoxGlyph& g, uint32_t ink,
                uint32_t paper) {
    for (int32_t r = 0; r < g.height; ++r) {
        const int32_t py = y + g.top + r;
        if (py < 0 || py >= image.height) {
            continue;
        }
        uint32_t* row = image.pixels + static_cast<intptr_t>(py) * image.pitch;
        for (int32_t c = 0; c < g.width; ++c) {
            const int32_t px = x + g.left + c;
            const int32_t coverage = level(g.coverage[r * g.width + c]);
            // Uncovered pixels are left alone: paper is only blended with, never painted, so the
            // caller fills the background first.
            if (px >= 0 && px < image.width && coverage != 0) {
                row[px] = blend(ink, paper, coverage);
            }
        }
    }
}

}  // namespace

const BoxGlyph& box_glyph(uint32_t code) {
    const BoxGlyph* end = box_glyphs + BOX_GLYPH_COUNT;
    const BoxGlyph* g = std::lower_bound(box_glyphs, end, code,
                                         [](const BoxGlyph& a, uint32_t c) { return a.code < c; });
    if (g == end || g->code != code) {
        // The search repeats at most once, for '?'; if the table lacks that too, its first glyph
        // serves.
        return code == '?' ? box_glyphs[0] : box_glyph('?');
    }
    return *g;
}

int32_t box_text_width(const char* utf8) {
    int32_t width = 0;
    for (const char* p = utf8; *p != 0;) {
        width += box_glyph(next_code(p)).advance;
    }
    return width;
}

void draw_box_text(const ArgbImage& image, int32_t x, int32_t y, const char* utf8, uint32_t ink,
                   uint32_t paper) {
    for (const char* p = utf8; *p != 0;) {
        const BoxGlyph& g = box_glyph(next_code(p));
        draw_glyph(image, x, y, g, ink, paper);
        x += g.advance;
    }
}

}  // namespace platform
