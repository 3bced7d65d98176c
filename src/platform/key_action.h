// What a key-down is, alike on every backend. F1 opens the about box, F11 and Alt+Enter
// switch between the window and full screen, F12 takes a screenshot; none of them is a key
// press for the game, and their auto-repeats do nothing. Keys pressed while Alt is held,
// and Alt itself, go to the system and not to the game either, as on the game's original
// platform. Every other key-down is a key press, auto-repeats included.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace platform {

enum class KeyAction : uint8_t { Press, About, FullScreenSwitch, Screenshot, Nothing };

KeyAction key_action(uint8_t vk, bool alt_held, bool repeat);

// The message the game gets for a key-down of vk: a key press or a system command.
std::optional<Message> key_message(KeyAction action, uint8_t vk);

}  // namespace platform
