/*
 * Checks the two parsers for scripted keys. parse_key_timeline reads a whole text into KeyLines,
 * each a time, a press flag and a list of virtual keys, and reports a bad line by its number.
 * parse_held_line takes a single line without a time, gets the time as an argument and separates
 * held keys from presses.
 */
#include <gtest/gtest.h>

#include "platform/headless/keyscript.h"
#include "platform/platform.h"

namespace {

using platform::KeyLine;
using platform::KeyTimeline;
namespace vk = platform::vk;

struct TimelineCase {
    const char* text;
    KeyTimeline want;
};

TEST(KeyTimeline, ParsesHeldSetsPressesAndComments) {
    const TimelineCase cases[] = {
        {"0 S\n", {{0, false, {'S'}}}},
        {"5 space up  # accelerate, nose down\n", {{5, false, {vk::SPACE, vk::UP}}}},
        {"# only a comment\n\n   \n12\n", {{12, false, {}}}},
        {"3 press M", {{3, true, {'M'}}}},
        {"3 PRESS w u", {{3, true, {'W', 'U'}}}},
        {"1 KP2 KP4 KP5 KP6 KP8",
         {{1, false, {vk::NUMPAD2, vk::NUMPAD4, vk::NUMPAD5, vk::NUMPAD6, vk::NUMPAD8}}}},
        {"2 ESC F1 RETURN SHIFT 1 4 z",
         {{2, false, {vk::ESCAPE, vk::F1, vk::RETURN, vk::SHIFT, '1', '4', 'Z'}}}},
        {"0 S\n0 press S\n7\n", {{0, false, {'S'}}, {0, true, {'S'}}, {7, false, {}}}},
        {"6 F11 f12 ALT", {{6, false, {vk::F11, vk::F12, vk::MENU}}}},
        // The pad's names hold the keys of the same key-table entries.
        {"8 PAD_A PAD_B PAD_Y PAD_START PAD_BACK", {{8, false, {vk::SPACE, 'N', 'Y', 'S', 'Q'}}}},
        {"9 pad_up PAD_DOWN STICK_UP stick_down",
         {{9, false, {vk::UP, vk::DOWN, vk::UP, vk::DOWN}}}},
        {"4 D\r\n", {{4, false, {'D'}}}},
    };
    for (const TimelineCase& c : cases) {
        KeyTimeline got;
        std::string error;
        ASSERT_TRUE(platform::parse_key_timeline(c.text, &got, &error)) << c.text << error;
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(KeyTimeline, NamesTheBadLine) {
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"x S\n", "line 1"},     {"0 S\n-1 D\n", "line 2"}, {"0 S\n\n2 SPAC\n", "line 3"},
        {"1 press\n", "line 1"}, {"5 S\n3 D\n", "line 2"},  {"2 S # fine\n1x D\n", "line 2"},
        {"0 SS\n", "line 1"},
    };
    for (const auto& c : cases) {
        KeyTimeline got;
        std::string error;
        EXPECT_FALSE(platform::parse_key_timeline(c.text, &got, &error)) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.text << " -> " << error;
    }
}

// Here press covers just the key after it: "SPACE press S UP" at 9 holds SPACE and UP and presses
// S. In a timeline line it covers all keys that follow. The held set comes first in the result.
TEST(HeldLine, SplitsHeldKeysFromPresses) {
    std::vector<KeyLine> lines;
    std::string error;
    ASSERT_TRUE(platform::parse_held_line("SPACE press S UP", 9, &lines, &error));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (KeyLine{9, false, {vk::SPACE, vk::UP}}));
    EXPECT_EQ(lines[1], (KeyLine{9, true, {'S'}}));

    // An empty text still gives one line, with no keys held. The vector still has two entries from
    // the call above, so a size of 1 also shows that old results are dropped.
    ASSERT_TRUE(platform::parse_held_line("", 3, &lines, &error));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (KeyLine{3, false, {}}));

    // A press with no key after it is an error, not an empty press.
    EXPECT_FALSE(platform::parse_held_line("S press", 0, &lines, &error));
    EXPECT_FALSE(platform::parse_held_line("S BOGUS", 0, &lines, &error));
    EXPECT_NE(error.find("BOGUS"), std::string::npos);
}

}  // namespace
