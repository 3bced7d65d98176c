// A pad's XInput state holds the keys the desktop's gamepads hold everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pad_keys.h"
#include "platform/platform.h"
#include "platform/win32/win32_pad.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

#include <xinput.h>

namespace {

namespace vk = platform::vk;

// Turns the pad state into a bit mask, one bit per input, and collects the key of each set bit.
// Keys come out in input order, not in the order of the XInput button bits.
std::vector<uint8_t> keys_held(uint16_t buttons, int16_t thumb_ly) {
    std::vector<uint8_t> keys;
    const uint16_t held = pad_inputs(buttons, thumb_ly);
    for (int input = 0; input < platform::PAD_INPUTS; ++input) {
        if ((held & (1u << input)) != 0) {
            keys.push_back(platform::pad_key(input));
        }
    }
    return keys;
}

TEST(Win32Pad, ButtonsAndTheStickHoldTheKeysOfTheDesktop) {
    const struct {
        const char* what;
        // Buttons may be combined with |, and unused ones such as X yield no key.
        uint16_t buttons;
        // The full range is -32768 to 32767, so a quarter is 32768 / 4 = 8192, and the stick must
        // go past it: 8193 counts, 8192 does not. The case of -32768 matters because its negation
        // does not fit in 16 bits.
        int16_t thumb_ly;
        std::vector<uint8_t> keys;
    } cases[] = {
        {"nothing", 0, 0, {}},
        {"A", XINPUT_GAMEPAD_A, 0, {vk::SPACE}},
        {"B", XINPUT_GAMEPAD_B, 0, {'N'}},
        {"Y", XINPUT_GAMEPAD_Y, 0, {'Y'}},
        {"X is not the game's", XINPUT_GAMEPAD_X, 0, {}},
        {"Start", XINPUT_GAMEPAD_START, 0, {'S'}},
        {"Back", XINPUT_GAMEPAD_BACK, 0, {'Q'}},
        {"D-pad up", XINPUT_GAMEPAD_DPAD_UP, 0, {vk::UP}},
        {"D-pad down", XINPUT_GAMEPAD_DPAD_DOWN, 0, {vk::DOWN}},
        {"the stick up past a quarter", 0, 8193, {vk::UP}},
        {"the stick up at a quarter", 0, 8192, {}},
        {"the stick down past a quarter", 0, -8193, {vk::DOWN}},
        {"the stick all the way down", 0, -32768, {vk::DOWN}},
        {"A and Back: Q with Space leaves the race",
         XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_BACK,
         0,
         {vk::SPACE, 'Q'}},
    };
    for (const auto& c : cases) {
        // Vectors compare in order, so A with Back must give Space before Q.
        EXPECT_EQ(keys_held(c.buttons, c.thumb_ly), c.keys) << c.what;
    }
}

}  // namespace
