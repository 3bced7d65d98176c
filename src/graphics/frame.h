// The frame buffer's geometry: a 520 x 440 work bitmap whose 320 x 240 window at (100, 100)
// is the picture shown. The 100-pixel band around the view lets the fills draw without
// clipping; drawing about the screen's centre adds (260, 220).
#pragma once

#include <cstdint>

constexpr int32_t FRAME_W = 520;
constexpr int32_t FRAME_H = 440;
constexpr int32_t VIEW_X = 100;
constexpr int32_t VIEW_Y = 100;
constexpr int32_t VIEW_W = 320;
constexpr int32_t VIEW_H = 240;
constexpr int32_t CENTRE_X = VIEW_X + VIEW_W / 2;
constexpr int32_t CENTRE_Y = VIEW_Y + VIEW_H / 2;
