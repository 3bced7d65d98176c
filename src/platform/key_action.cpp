/*
 * Sorts a key-down into an action, then turns the action into the message for the game. key_action
 * asks command_of first and applies the Alt rule only to keys that are no command.
 */
#include "platform/key_action.h"

namespace platform {

namespace {

KeyAction command_of(uint8_t vk, bool alt_held) {
    if (vk == vk::F1) {
        return KeyAction::About;
    }
    if (vk == vk::F11 || (vk == vk::RETURN && alt_held)) {
        return KeyAction::FullScreenSwitch;
    }
    if (vk == vk::F12) {
        return KeyAction::Screenshot;
    }
    return KeyAction::Nothing;
}

}  // namespace

// Because commands are matched first, F1 still opens the about box while Alt is held, and a
// repeated F11 gives Nothing instead of falling through to Press.
KeyAction key_action(uint8_t vk, bool alt_held, bool repeat) {
    const KeyAction command = command_of(vk, alt_held);
    if (command != KeyAction::Nothing) {
        return repeat ? KeyAction::Nothing : command;
    }
    return alt_held || vk == vk::MENU ? KeyAction::Nothing : KeyAction::Press;
}

std::optional<Message> key_message(KeyAction action, uint8_t vk) {
    switch (action) {
        case KeyAction::Press:
            return Message{Msg::KeyDown, vk};
        case KeyAction::About:
            return Message{Msg::SysCommand, SC_ABOUT};
        case KeyAction::FullScreenSwitch:
            return Message{Msg::SysCommand, SC_FULL_SCREEN};
        // A screenshot yields no message, so a caller has to act on the action itself.
        case KeyAction::Screenshot:
        case KeyAction::Nothing:
            break;
    }
    return std::nullopt;
}

}  // namespace platform
