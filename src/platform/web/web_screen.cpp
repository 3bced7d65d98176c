#include "platform/web/web_screen.h"

#include <cstring>

#include "platform/picture/font.h"
#include "platform/picture/picture.h"
#include "platform/web/web_js.h"

namespace platform {

namespace {

// An RGBA word whose bytes in memory are red, green, blue, alpha.
uint32_t rgba_word(Rgb c) {
    return 0xFF000000u | static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.g) << 8 | c.r;
}

const uint8_t* bytes_of(const std::vector<uint32_t>& pixels) {
    return reinterpret_cast<const uint8_t*>(pixels.data());
}

}  // namespace

void WebScreen::create(const char* caption, int32_t client_w, int32_t client_h) {
    hg_js_caption(caption);
    place(0, 0, client_w, client_h);
}

void WebScreen::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    if (rgba != nullptr && w > 0 && h > 0) {
        hg_js_icon(rgba, w, h);
    }
}

void WebScreen::place(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    rect_ = window_rect_at(left, top, client_w, client_h);
    hg_js_window(client_w, client_h);
}

void WebScreen::update_palette(const Rgb* palette) {
    if (palette_valid_ && std::memcmp(palette_, palette, sizeof palette_) == 0) {
        return;
    }
    std::memcpy(palette_, palette, sizeof palette_);
    for (int i = 0; i < 256; ++i) {
        rgba_[i] = rgba_word(palette[i]);
    }
    palette_valid_ = true;
}

void WebScreen::present(const Picture& picture) {
    if (picture.scr_wide <= 0 || picture.scr_hight <= 0) {
        return;
    }
    update_palette(picture.palette);
    pixels_.resize(static_cast<size_t>(picture.scr_wide) * picture.scr_hight);
    // The conversion writes the lookup's words as they are: RGBA words give RGBA pixels.
    convert_picture(picture, rgba_,
                    {pixels_.data(), picture.scr_wide, picture.scr_hight, picture.scr_wide},
                    {0, 0, 1});
    const Placement at = placement_of(picture);
    hg_js_picture(bytes_of(pixels_), picture.scr_wide, picture.scr_hight, at.x, at.y, at.k);
}

// White on black, like the desktop's, as wide as the text. Black and white are the same
// words in either byte order.
void WebScreen::draw_text(int32_t x, int32_t y, const char* utf8) {
    const int32_t w = text_width(utf8, TEXT_SCALE);
    const int32_t h = text_height(TEXT_SCALE);
    if (w == 0) {
        return;
    }
    text_.assign(static_cast<size_t>(w) * h, ARGB_BLACK);
    draw_text_argb({text_.data(), w, h, w}, 0, 0, utf8, TEXT_SCALE, ARGB_WHITE, ARGB_BLACK);
    hg_js_text(bytes_of(text_), w, h, x, y);
}

}  // namespace platform
