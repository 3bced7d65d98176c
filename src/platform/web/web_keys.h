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

}  // namespace platform
