// What a gamepad's inputs hold, alike in the window on Linux and Windows and in the page: A
// Space, B N, Y Y, Start S, Back Q, the pad's and the left stick's up and down the arrows.
// The stick counts once it is pushed past a quarter of its travel.
#pragma once

#include <cstdint>

namespace platform {

// A pad's inputs, in the order of their bits where a backend keeps them as a mask.
enum PadInput : uint8_t {
    PAD_A,
    PAD_B,
    PAD_Y,
    PAD_START,
    PAD_BACK,
    PAD_UP,
    PAD_DOWN,
    STICK_UP,
    STICK_DOWN,
    PAD_INPUTS
};

// A quarter of the stick's travel, in the 16-bit units of SDL and XInput.
constexpr int16_t PAD_DEAD_ZONE = 8192;

// The key an input holds; 0 for none.
uint8_t pad_key(int input);

// Whether any input of the mask (one bit per PadInput) holds the key.
bool pad_holds(uint32_t inputs, uint8_t vk);

}  // namespace platform
