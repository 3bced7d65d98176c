// The key table, the hidden word and the keys that work in every mode.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct Game;

// Entries of the key table.
enum KeyEntry : int {
    KEYON_RIGHT = 0,
    KEYON_LEFT = 1,
    KEYON_UP = 2,
    KEYON_DOWN = 3,
    KEYON_S = 4,
    KEYON_SPACE = 5,
    KEYON_Z = 6,
    KEYON_X = 7,
    KEYON_Q = 8,
    KEYON_C = 9,
    KEYON_1 = 10,
    KEYON_2 = 11,
    KEYON_3 = 12,
    KEYON_4 = 13,
    KEYON_SHIFT = 14,
    KEYON_ANY_ACTION = 15,
    KEYON_ESCAPE = 16,
    KEYON_ANY = 17,
    KEYON_ANY_DIRECTION = 18,
    KEYON_RETURN = 19,
    KEYON_M = 20,
    KEYON_D = 21,
    KEYON_N = 22,
    KEYON_Y = 23,
    KEYON_E = 24,
};

// Fills the key table from the key-held states, then the derived entries 15, 18, 17.
void poll_keys(int16_t* keyon, platform::Platform& plat);
// Matches one key press against the hidden word.
void kakusi(char* p, int32_t* charp, int8_t c, int16_t* f);
// Best-time reset, sound on/off, next display mode, end of program, in this order.
void keys_of_every_mode(Game& g);
// The system command of Alt+Enter and F11: the display's switch between the window and
// full screen, with the confirmation sound of the D key.
void full_screen_command(Game& g);
