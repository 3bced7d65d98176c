/*
 * Lays out a message box, paints it into a 32-bit image and finds the button under a point.
 * lay_out_box measures the text and settles the size, text positions and button rectangles in a
 * BoxLayout; draw_box and button_at read that same layout, so picture and hit test agree. Nothing
 * is kept between calls. Painting runs from back to front, since later fills overwrite earlier
 * ones.
 */
#include "platform/box/box.h"

#include <algorithm>
#include <cstdlib>

#include "platform/box/box_font.h"
#include "platform/text_lines.h"

namespace platform {

namespace {

constexpr int32_t MARGIN = 12;
constexpr int32_t ICON = 32;
constexpr int32_t TEXT_GAP = 14;    // between the icon and the text
constexpr int32_t ENGLISH_GAP = 6;  // between the text and its translation
constexpr int32_t BUTTON_W = 75, BUTTON_H = 27, BUTTON_GAP = 8;
constexpr int32_t MIN_WIDTH = 240;

int32_t widest(const std::vector<std::string>& lines) {
    int32_t w = 0;
    for (const std::string& l : lines) {
        w = std::max(w, box_text_width(l.c_str()));
    }
    return w;
}

void fill(const ArgbImage& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
    for (int32_t yy = std::max(y, 0); yy < std::min(y + h, image.height); ++yy) {
        uint32_t* row = image.pixels + static_cast<intptr_t>(yy) * image.pitch;
        std::fill(row + std::max(x, 0), row + std::max(std::min(x + w, image.width), 0), c);
    }
}

// A one-pixel frame: top and left in one colour, bottom and right in another.
void frame(const ArgbImage& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top_left,
           uint32_t bottom_right) {
    // The order settles the corners: the last two fills overwrite the top-right and bottom-left
    // pixels, so both take the bottom_right colour.
    fill(image, x, y, w, 1, top_left);
    fill(image, x, y, 1, h, top_left);
    fill(image, x, y + h - 1, w, 1, bottom_right);
    fill(image, x + w - 1, y, 1, h, bottom_right);
}

void draw_stop_icon(const ArgbImage& image, int32_t x, int32_t y) {
    // A red disc with a white cross.
    for (int32_t r = 0; r < ICON; ++r) {
        for (int32_t c = 0; c < ICON; ++c) {
            // Distances are doubled so that the centre, which lies between pixels 15 and 16, needs
            // no fractions: c = 15 gives dx = -1 and c = 16 gives 1. The limits below are doubled
            // too, so 31 means a radius of 15.5 pixels.
            const int32_t dx = 2 * c - (ICON - 1), dy = 2 * r - (ICON - 1);
            const int32_t d2 = dx * dx + dy * dy;
            if (d2 > (ICON - 1) * (ICON - 1)) {
                continue;
            }
            const bool edge = d2 > (ICON - 4) * (ICON - 4);
            // dx and dy are both odd, so their difference is even and a limit of 4 admits c - r
            // from -2 to 2: an arm is five pixels wide along a row.
            const bool cross = std::abs(dx - dy) <= 4 || std::abs(dx + dy) <= 4;
            const bool inner = d2 <= (ICON - 12) * (ICON - 12);
            fill(image, x + c, y + r, 1, 1,
                 edge             ? 0xFF800000
                 : cross && inner ? 0xFFFFFFFF
                                  : 0xFFFF0000);
        }
    }
}

void draw_exclamation_icon(const ArgbImage& image, int32_t x, int32_t y) {
    // A yellow triangle with a black rim and a black mark.
    for (int32_t r = 2; r < ICON; ++r) {
        // Grows by one every second row: r = 2 gives 1, columns 15 and 16, and r = 31 gives 15,
        // columns 1 to 30.
        const int32_t half = (r - 2) / 2 + 1;  // the triangle's half width in this row
        const int32_t c0 = ICON / 2 - half, c1 = ICON / 2 + half;
        for (int32_t c = c0; c < c1; ++c) {
            const bool rim = c <= c0 || c >= c1 - 1 || r >= ICON - 2;
            fill(image, x + c, y + r, 1, 1, rim ? BOX_DARK : 0xFFFFFF00);
        }
    }
    fill(image, x + ICON / 2 - 2, y + 11, 4, 12, BOX_DARK);
    fill(image, x + ICON / 2 - 2, y + 25, 4, 3, BOX_DARK);
}

void draw_button(const ArgbImage& image, const BoxButton& b, bool focus, bool pressed) {
    int32_t x = b.x, y = b.y, w = b.w, h = b.h;
    fill(image, x, y, w, h, BOX_FACE);
    if (focus) {
        frame(image, x, y, w, h, BOX_DARK, BOX_DARK);  // the default's black rim
        // Only the bevel moves inside the rim; the label and the dotted rectangle are placed from
        // b itself, so gaining focus does not shift them.
        x += 1, y += 1, w -= 2, h -= 2;
    }
    if (pressed) {
        frame(image, x, y, w, h, BOX_SHADOW, BOX_SHADOW);
    } else {
        frame(image, x, y, w, h, BOX_LIGHT, BOX_DARK);
        frame(image, x + 1, y + 1, w - 2, h - 2, BOX_FACE, BOX_SHADOW);
    }
    const int32_t shift = pressed ? 1 : 0;
    const int32_t tx = b.x + (b.w - box_text_width(b.label)) / 2 + shift;
    const int32_t ty = b.y + (b.h - BOX_FONT_HEIGHT) / 2 + shift;
    draw_box_text(image, tx, ty, b.label, BOX_INK, BOX_FACE);
    if (focus) {
        // The dotted focus rectangle.
        const int32_t fx0 = b.x + 3, fy0 = b.y + 3, fx1 = b.x + b.w - 4, fy1 = b.y + b.h - 4;
        // On a 75 by 27 button the dotted sides span 68 and 20 pixels, both even, so steps of two
        // land on all four corners.
        for (int32_t xx = fx0; xx <= fx1; xx += 2) {
            fill(image, xx, fy0, 1, 1, BOX_DARK);
            fill(image, xx, fy1, 1, 1, BOX_DARK);
        }
        for (int32_t yy = fy0; yy <= fy1; yy += 2) {
            fill(image, fx0, yy, 1, 1, BOX_DARK);
            fill(image, fx1, yy, 1, 1, BOX_DARK);
        }
    }
}

}  // namespace

BoxLayout lay_out_box(const char* text_utf8, const char* english, const char* caption_utf8,
                      BoxIcon icon, BoxButtons buttons) {
    BoxLayout box{};
    box.caption = caption_utf8 != nullptr ? caption_utf8 : "";
    box.icon = icon;
    box.lines = lines_of(text_utf8);
    if (english != nullptr && *english != 0) {
        box.english = lines_of(english);
    }
    box.text_x = MARGIN + ICON + TEXT_GAP;
    box.text_y = BOX_CAPTION_H + MARGIN + 2;
    // Set even without a translation; text_bottom then takes the gap back off. One line of text at
    // text_y 36 gives english_y 62 and a bottom of 56, or 82 with one line of translation.
    box.english_y = box.text_y + BOX_LINE_H * static_cast<int32_t>(box.lines.size()) + ENGLISH_GAP;
    const int32_t text_bottom =
        box.english.empty() ? box.english_y - ENGLISH_GAP
                            : box.english_y + BOX_LINE_H * static_cast<int32_t>(box.english.size());
    if (buttons == BoxButtons::Ok) {
        box.buttons = {{"OK", IDOK, 0, 0, BUTTON_W, BUTTON_H}};
        box.escape_answer = IDOK;
    } else {
        box.buttons = {{"Retry", IDRETRY, 0, 0, BUTTON_W, BUTTON_H},
                       {"Cancel", IDCANCEL, 0, 0, BUTTON_W, BUTTON_H}};
        box.escape_answer = IDCANCEL;
    }
    box.default_button = 0;
    const auto n = static_cast<int32_t>(box.buttons.size());
    const int32_t row_w = n * BUTTON_W + (n - 1) * BUTTON_GAP;
    box.width = std::max(
        {MIN_WIDTH, box.text_x + std::max(widest(box.lines), widest(box.english)) + 2 * MARGIN,
         row_w + 2 * MARGIN, box_text_width(box.caption.c_str()) + 2 * MARGIN + 8});
    // The icon's bottom, 66, is the floor, so short text cannot pull the buttons up beside the
    // icon: a text bottom of 56 still gives a row_y of 80 and a height of 119.
    const int32_t row_y = std::max(text_bottom, BOX_CAPTION_H + MARGIN + ICON) + MARGIN + 2;
    for (int32_t i = 0; i < n; ++i) {
        // Centring needs the final width, so x is filled in only now. At width 240 two buttons
        // make a row of 158 and start at 41 and 124.
        box.buttons[i].x = (box.width - row_w) / 2 + i * (BUTTON_W + BUTTON_GAP);
        box.buttons[i].y = row_y;
    }
    box.height = row_y + BUTTON_H + MARGIN;
    return box;
}

void draw_caption_bar(const ArgbImage& image, const char* caption_utf8) {
    fill(image, 0, 0, image.width, BOX_CAPTION_H, BOX_CAPTION);
    draw_box_text(image, 6, (BOX_CAPTION_H - BOX_FONT_HEIGHT) / 2, caption_utf8, BOX_CAPTION_INK,
                  BOX_CAPTION);
}

void draw_box(const ArgbImage& image, const BoxLayout& box, int focus, int pressed) {
    fill(image, 0, 0, box.width, box.height, BOX_FACE);
    // The bar fills its image's whole width, so it gets a view of the same pixels narrowed to the
    // box. It comes before the frames, whose two-pixel edge has to lie over it.
    draw_caption_bar({image.pixels, box.width, image.height, image.pitch}, box.caption.c_str());
    frame(image, 0, 0, box.width, box.height, BOX_FACE, BOX_DARK);
    frame(image, 1, 1, box.width - 2, box.height - 2, BOX_LIGHT, BOX_SHADOW);
    const int32_t icon_y = BOX_CAPTION_H + MARGIN;
    if (box.icon == BoxIcon::Stop) {
        draw_stop_icon(image, MARGIN, icon_y);
    } else {
        draw_exclamation_icon(image, MARGIN, icon_y);
    }
    for (size_t i = 0; i < box.lines.size(); ++i) {
        draw_box_text(image, box.text_x, box.text_y + BOX_LINE_H * static_cast<int32_t>(i),
                      box.lines[i].c_str(), BOX_INK, BOX_FACE);
    }
    for (size_t i = 0; i < box.english.size(); ++i) {
        draw_box_text(image, box.text_x, box.english_y + BOX_LINE_H * static_cast<int32_t>(i),
                      box.english[i].c_str(), BOX_GREY_INK, BOX_FACE);
    }
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        draw_button(image, box.buttons[i], static_cast<int>(i) == focus,
                    static_cast<int>(i) == pressed);
    }
}

// Left and top edges count as inside, right and bottom ones do not: a button at x = 41 is hit from
// 41 to 115, and the gap up to 123 gives -1.
int button_at(const BoxLayout& box, int32_t x, int32_t y) {
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const BoxButton& b = box.buttons[i];
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace platform
