/*
 * Checks the two steps that lead from a key to a window message. key_action maps a virtual key,
 * the Alt state and the auto-repeat flag to a KeyAction, and key_message maps that action and the
 * key to a message or to none. Each step has its own test, with the actions of the second written
 * out by hand.
 */
#include <gtest/gtest.h>

#include "platform/key_action.h"

namespace {

using platform::KeyAction;
namespace vk = platform::vk;

// Repeat splits the keys: 'W' stays a Press, while F1, F11, F12 and Alt+Return give Nothing, so
// holding one down acts once. Alt turns Return from Press into FullScreenSwitch but leaves F11 as
// it is.
TEST(KeyAction, CommandKeysAndAltAreNoKeyPresses) {
    const struct {
        // An int prints as a number in the failure message, where a uint8_t would print as a
        // character.
        int vk;
        bool alt, repeat;
        KeyAction want;
    } cases[] = {
        {'W', false, false, KeyAction::Press},
        {'W', false, true, KeyAction::Press},  // auto-repeats are presses too
        {vk::RETURN, false, false, KeyAction::Press},
        {vk::F1, false, false, KeyAction::About},
        {vk::F1, false, true, KeyAction::Nothing},
        {vk::F11, false, false, KeyAction::FullScreenSwitch},
        {vk::F11, true, false, KeyAction::FullScreenSwitch},
        {vk::F11, false, true, KeyAction::Nothing},
        {vk::RETURN, true, false, KeyAction::FullScreenSwitch},
        {vk::RETURN, true, true, KeyAction::Nothing},
        {vk::F12, false, false, KeyAction::Screenshot},
        {vk::F12, false, true, KeyAction::Nothing},
        {vk::MENU, false, false, KeyAction::Nothing},
        {vk::MENU, true, false, KeyAction::Nothing},
        {'D', true, false, KeyAction::Nothing},        // Alt+D goes to the system
        {vk::F1 + 1, false, false, KeyAction::Press},  // F2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::key_action(static_cast<uint8_t>(c.vk), c.alt, c.repeat), c.want)
            << c.vk << " alt " << c.alt << " repeat " << c.repeat;
    }
}

TEST(KeyAction, MessagesOfTheActions) {
    using platform::Msg;
    const auto press = platform::key_message(KeyAction::Press, 'Q');
    ASSERT_TRUE(press);
    EXPECT_EQ(press->msg, Msg::KeyDown);
    EXPECT_EQ(press->wparam, uint32_t{'Q'});
    const auto about = platform::key_message(KeyAction::About, vk::F1);
    ASSERT_TRUE(about);
    EXPECT_EQ(about->msg, Msg::SysCommand);
    EXPECT_EQ(about->wparam, platform::SC_ABOUT);
    // The action picks the command: wparam is SC_FULL_SCREEN although the key is Return. Only for
    // Press above is wparam the key.
    const auto full = platform::key_message(KeyAction::FullScreenSwitch, vk::RETURN);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->msg, Msg::SysCommand);
    EXPECT_EQ(full->wparam, platform::SC_FULL_SCREEN);
    EXPECT_FALSE(platform::key_message(KeyAction::Screenshot, vk::F12));
    EXPECT_FALSE(platform::key_message(KeyAction::Nothing, 'D'));
}

}  // namespace
