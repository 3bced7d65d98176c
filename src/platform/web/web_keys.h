// The browser's keys as the game's virtual-key codes.
#pragma once

#include <cstdint>

namespace platform {

// The virtual-key code of a keyboard event, from its key (the character it types, or the
// key's name) and its code (the key's place on the keyboard); 0 for keys the game has no
// code for. Letters go by the character typed (the key labelled Q is Q whatever the
// layout), falling back to their place when the layout types no Latin letter; the digit
// row, the arrows and the numeric pad go by place, whatever NumLock says.
uint8_t web_virtual_key(const char* key, const char* code);

// The keys of the game's key table, F1 and F11: the page keeps the browser's own use of
// them (scrolling on Space and the arrows, the help page on F1, the browser's full screen
// on F11) away while the game has them.
bool web_game_key(uint8_t vk);

// The inputs of a gamepad the page reads (standard mapping), in the order of the bits the
// page gives them. The stick counts once it is pushed past a quarter of its travel.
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

// The key a pad's input holds, as on the desktop: A Space, B N, Y Y, Start S, Back Q, the
// pad's and the stick's up and down the arrows.
uint8_t web_pad_key(PadInput input);

// Whether any input of the mask (one bit per PadInput) holds the key.
bool web_pad_holds(uint32_t inputs, uint8_t vk);

}  // namespace platform
