// The game's window in the page: the client area, the picture on a canvas of its own size
// (the page scales it, pixels kept crisp), and the text line over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class WebScreen {
  public:
    void create(const char* caption, int32_t client_w, int32_t client_h);
    void set_icon(int32_t w, int32_t h, const uint8_t* rgba);
    void place(int32_t left, int32_t top, int32_t client_w, int32_t client_h);
    WindowRect rect() const { return rect_; }
    // The picture through its palette, 1:1 at its origin or doubled as f_ex says.
    void present(const Picture& picture);
    void draw_text(int32_t x, int32_t y, const char* utf8);

  private:
    // The palette as RGBA words in the byte order of the page's pixels (red first).
    void update_palette(const Rgb* palette);

    WindowRect rect_ = {};
    Rgb palette_[256] = {};
    uint32_t rgba_[256] = {};
    bool palette_valid_ = false;
    std::vector<uint32_t> pixels_;  // the picture
    std::vector<uint32_t> text_;    // the text line
};

}  // namespace platform
