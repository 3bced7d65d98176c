/*
 * Turns key scripts into KeyLine records, either a whole timeline at once or one line of lock-step
 * input. Both parsers cut a comment at '#', split the rest into words, and look up each key
 * through key_by_name. A timeline line goes to parse_line, which takes the tick and an optional
 * press word before the keys; a held line carries no tick in its text and may mix held keys with
 * presses. Errors come back as text, to which parse_key_timeline adds the line number.
 */
#include "platform/headless/keyscript.h"

#include <cctype>
#include <charconv>

#include "platform/platform.h"

namespace platform {

namespace {

struct NamedKey {
    const char* name;
    uint8_t vk;
};

constexpr NamedKey named_keys[] = {
    {"SPACE", vk::SPACE},
    {"UP", vk::UP},
    {"DOWN", vk::DOWN},
    {"LEFT", vk::LEFT},
    {"RIGHT", vk::RIGHT},
    {"ESC", vk::ESCAPE},
    {"F1", vk::F1},
    {"F11", vk::F11},
    {"F12", vk::F12},
    {"RETURN", vk::RETURN},
    {"SHIFT", vk::SHIFT},
    {"ALT", vk::MENU},
    {"KP2", vk::NUMPAD2},
    {"KP4", vk::NUMPAD4},
    {"KP5", vk::NUMPAD5},
    {"KP6", vk::NUMPAD6},
    {"KP8", vk::NUMPAD8},
    // A gamepad's buttons hold the keys of the same key-table entries.
    {"PAD_A", vk::SPACE},
    {"PAD_B", 'N'},
    {"PAD_Y", 'Y'},
    {"PAD_START", 'S'},
    {"PAD_BACK", 'Q'},
    {"PAD_UP", vk::UP},
    {"PAD_DOWN", vk::DOWN},
    {"STICK_UP", vk::UP},
    {"STICK_DOWN", vk::DOWN},
};

// The words are views into the caller's characters, so they last only as long as that text does.
// An empty or blank line gives no words.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])) != 0) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])) == 0) {
            ++i;
        }
        // Trailing blanks leave start at the end of the line; without this test they would add an
        // empty word.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// The whole word must be a number: "12x" stops at the x and fails on p == end, "-1" parses but
// fails the sign test, and a value too big for int64_t fails through ec.
bool parse_tick(std::string_view word, int64_t* tick) {
    const char* end = word.data() + word.size();
    const auto [p, ec] = std::from_chars(word.data(), end, *tick);
    return ec == std::errc() && p == end && *tick >= 0;
}

// Adds the keys named by words to keys; false with a message at the first unknown name.
bool add_keys(const std::vector<std::string_view>& words, size_t from, std::vector<uint8_t>* keys,
              std::string* error) {
    for (size_t i = from; i < words.size(); ++i) {
        const std::optional<uint8_t> vk = key_by_name(words[i]);
        if (!vk) {
            *error = "unknown key \"" + std::string(words[i]) + "\"";
            return false;
        }
        keys->push_back(*vk);
    }
    return true;
}

// Equal ignoring case; upper holds upper-case letters.
bool same_word(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) {
            return false;
        }
    }
    return true;
}

bool is_press(std::string_view word) {
    return same_word(word, "PRESS");
}

// The line must hold at least one word, since words[0] is read unchecked; parse_key_timeline skips
// blank lines before it calls this.
bool parse_line(std::string_view line, KeyLine* key_line, std::string* error) {
    const std::vector<std::string_view> words = words_of(line);
    if (!parse_tick(words[0], &key_line->tick)) {
        *error = "bad tick \"" + std::string(words[0]) + "\"";
        return false;
    }
    // In "10 press UP" the keys start at word 2, in "10 UP" at word 1. "10" alone is valid and
    // leaves keys empty, which releases everything.
    key_line->press = words.size() > 1 && is_press(words[1]);
    if (key_line->press && words.size() == 2) {
        *error = "press needs a key";
        return false;
    }
    return add_keys(words, key_line->press ? 2 : 1, &key_line->keys, error);
}

}  // namespace

std::optional<uint8_t> key_by_name(std::string_view name) {
    // A single letter or digit is its own code once in upper case, so 's' gives 'S' and the table
    // needs only the longer names.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) != 0) {
        return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    for (const NamedKey& k : named_keys) {
        if (same_word(name, k.name)) {
            return k.vk;
        }
    }
    return std::nullopt;
}

bool parse_key_timeline(std::string_view text, KeyTimeline* timeline, std::string* error) {
    timeline->clear();
    int line_number = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        // On a last line without a newline eol is npos, and substr then takes all that is left;
        // the cut at '#' below relies on the same rule.
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++line_number;
        line = line.substr(0, line.find('#'));
        // Skipped lines have already been counted, so the numbers in messages match the text as
        // written.
        if (words_of(line).empty()) {
            continue;
        }
        KeyLine key_line{};
        std::string why;
        if (!parse_line(line, &key_line, &why)) {
            *error = "line " + std::to_string(line_number) + ": " + why;
            return false;
        }
        // Only a step back is refused. Equal ticks pass, so a held line and a press line can share
        // one tick.
        if (!timeline->empty() && key_line.tick < timeline->back().tick) {
            *error = "line " + std::to_string(line_number) + ": tick " +
                     std::to_string(key_line.tick) + " comes before tick " +
                     std::to_string(timeline->back().tick);
            return false;
        }
        timeline->push_back(std::move(key_line));
    }
    return true;
}

bool parse_held_line(std::string_view line, int64_t tick, std::vector<KeyLine>* lines,
                     std::string* error) {
    lines->clear();
    // Both records carry the caller's tick. The held one is handed over even without keys, because
    // an empty set means all released.
    KeyLine held{tick, false, {}};
    KeyLine presses{tick, true, {}};
    const std::vector<std::string_view> words = words_of(line.substr(0, line.find('#')));
    for (size_t i = 0; i < words.size(); ++i) {
        const bool press = is_press(words[i]);
        if (press && i + 1 == words.size()) {
            *error = "press needs a key";
            return false;
        }
        // Here press takes just the one word after it, unlike in a timeline, where it covers the
        // rest of the line. "UP press SPACE LEFT" holds UP and LEFT and presses SPACE.
        const std::string_view name = press ? words[++i] : words[i];
        const std::optional<uint8_t> vk = key_by_name(name);
        if (!vk) {
            *error = "unknown key \"" + std::string(name) + "\"";
            return false;
        }
        (press ? presses : held).keys.push_back(*vk);
    }
    lines->push_back(std::move(held));
    if (!presses.keys.empty()) {
        lines->push_back(std::move(presses));
    }
    return true;
}

}  // namespace platform
