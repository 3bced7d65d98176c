// The about box: the picture "ABOUT" (4 bits per pixel, its own 16 colours) and an "OK!"
// button, opened by the system command 103 (F1 here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

struct Game;

struct AboutImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<platform::Rgb> pixels;  // top row first
};

// Decodes a packed 4-bit DIB; false (and image untouched) when it is malformed.
bool load_about_image(const uint8_t* dib, size_t size, AboutImage* image);
void open_about_box(Game& g);
