// The game's message boxes as the game draws them itself, the same on every desktop and in
// every locale: a caption bar, the icon, the text (the game's own, then its English
// translation in grey) and a row of buttons, in the colours of the game's original desktop.
// The backends show the picture and turn clicks and keys into the button chosen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture/font.h"
#include "platform/platform.h"

namespace platform {

struct BoxButton {
    const char* label;
    int answer;  // IDOK, IDRETRY or IDCANCEL
    int32_t x, y, w, h;
};

struct BoxLayout {
    int32_t width, height;
    std::string caption;
    BoxIcon icon;
    std::vector<std::string> lines;    // the text
    std::vector<std::string> english;  // its translation, line for line
    int32_t text_x, text_y;            // the top-left of the first line
    int32_t english_y;                 // the top of the first line of the translation
    std::vector<BoxButton> buttons;    // left to right
    int default_button;                // the one Enter chooses, which has the focus first
    int escape_answer;                 // what Escape and the window's close command answer
};

constexpr int32_t BOX_CAPTION_H = 22;
constexpr int32_t BOX_LINE_H = 20;

// Colours of the boxes.
constexpr uint32_t BOX_FACE = 0xFFC0C0C0, BOX_LIGHT = 0xFFFFFFFF, BOX_SHADOW = 0xFF808080;
constexpr uint32_t BOX_DARK = 0xFF000000, BOX_INK = 0xFF000000, BOX_GREY_INK = 0xFF404040;
constexpr uint32_t BOX_CAPTION = 0xFF000080, BOX_CAPTION_INK = 0xFFFFFFFF;

BoxLayout lay_out_box(const char* text_utf8, const char* english, const char* caption_utf8,
                      BoxIcon icon, BoxButtons buttons);

// Draws the whole box into image (at least width x height): focus is the button with the
// keyboard focus, pressed the one held down (-1 for none).
void draw_box(const ArgbImage& image, const BoxLayout& box, int focus, int pressed);

// The caption bar across the top of a box of the image's width.
void draw_caption_bar(const ArgbImage& image, const char* caption_utf8);

// The button under (x, y), or -1.
int button_at(const BoxLayout& box, int32_t x, int32_t y);

}  // namespace platform
