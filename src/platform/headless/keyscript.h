// Scripted keys for the headless backend: key names, and the key timeline
//   T KEY...       from tick T on exactly these keys are held; a key that becomes held
//                  also gives one key-down just before tick T (no keys: all released)
//   T press KEY... one more key-down per key just before tick T, like an auto-repeat
// '#' starts a comment. Ticks are counted from 0 and never go back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct KeyLine {
    int64_t tick;
    bool press;                 // extra key-downs; otherwise the held set from this tick on
    std::vector<uint8_t> keys;  // virtual-key codes, in the order written
    bool operator==(const KeyLine&) const = default;
};

using KeyTimeline = std::vector<KeyLine>;

// The virtual-key code of a key name (S SPACE UP DOWN LEFT RIGHT ESC F1 F11 F12 RETURN
// SHIFT ALT KP2 KP4 KP5 KP6 KP8, any single letter or digit), in any case. The gamepad's
// PAD_A PAD_B PAD_Y PAD_START PAD_BACK PAD_UP PAD_DOWN STICK_UP STICK_DOWN name the keys
// whose key-table entries they hold: SPACE N Y S Q UP DOWN UP DOWN.
std::optional<uint8_t> key_by_name(std::string_view name);

// Parses a whole timeline; on a bad line returns false with a message naming it.
bool parse_key_timeline(std::string_view text, KeyTimeline* timeline, std::string* error);

// Parses one line of lock-step input for tick: the held keys, and "press KEY" items.
// Gives the held-set line followed by one press line when there are presses.
bool parse_held_line(std::string_view line, int64_t tick, std::vector<KeyLine>* lines,
                     std::string* error);

}  // namespace platform
