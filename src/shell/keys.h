// The key table, the hidden word and the keys that work in every mode.
#pragma once

#include <cstdint>

#include "base/keyon.h"
#include "platform/platform.h"

struct Game;

// Fills the key table from the key-held states, then the derived entries 15, 18, 17.
void poll_keys(int16_t* keyon, platform::Platform& plat);
// Matches one key press against the hidden word.
void kakusi(char* p, int32_t* charp, int8_t c, int16_t* f);
// Best-time reset, sound on/off, next display mode, end of program, in this order.
void keys_of_every_mode(Game& g);
// The system command of Alt+Enter and F11: the display's switch between the window and
// full screen, with the confirmation sound of the D key.
void full_screen_command(Game& g);
