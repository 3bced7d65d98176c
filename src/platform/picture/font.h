// The small bitmap font both backends draw their text with: printable ASCII and the one
// kanji of the measurement display, 秒. A character is drawn into ARGB pixels at a whole
// scale; each cell is filled with the background, the glyph's pixels with the foreground.
#pragma once

#include <cstdint>

namespace platform {

// One half-width cell at scale 1; the kanji takes two.
constexpr int32_t FONT_CELL_W = 6;
constexpr int32_t FONT_CELL_H = 9;

// An ARGB8888 pixel buffer: width x height pixels, pitch pixels from one row to the next.
struct ArgbImage {
    uint32_t* pixels;
    int32_t width, height;
    int32_t pitch;
};

// The scale of the text line drawn over the window, about the height of a system font.
constexpr int32_t TEXT_SCALE = 2;

// The next code point of a UTF-8 text, p moved past it; a malformed sequence gives one '?'
// per byte.
uint32_t next_code(const char*& p);

// Width and height in pixels of a line of UTF-8 text drawn at scale.
int32_t text_width(const char* utf8, int32_t scale);
int32_t text_height(int32_t scale);

// Draws a line of UTF-8 text with its top-left at (x, y), clipped to the image.
// Characters the font lacks are drawn as '?'.
void draw_text_argb(const ArgbImage& image, int32_t x, int32_t y, const char* utf8, int32_t scale,
                    uint32_t fg, uint32_t bg);

}  // namespace platform
