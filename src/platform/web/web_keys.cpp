#include "platform/web/web_keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/platform.h"

namespace platform {

namespace {

struct NamedKey {
    const char* name;
    uint8_t vk;
};

// Keys by their place (the event's code).
constexpr NamedKey placed_keys[] = {
    {"Numpad0", 0x60},        {"Numpad1", 0x61},           {"Numpad2", vk::NUMPAD2},
    {"Numpad3", 0x63},        {"Numpad4", vk::NUMPAD4},    {"Numpad5", vk::NUMPAD5},
    {"Numpad6", vk::NUMPAD6}, {"Numpad7", 0x67},           {"Numpad8", vk::NUMPAD8},
    {"Numpad9", 0x69},        {"NumpadEnter", vk::RETURN}, {"ArrowLeft", vk::LEFT},
    {"ArrowUp", vk::UP},      {"ArrowRight", vk::RIGHT},   {"ArrowDown", vk::DOWN},
    {"Space", vk::SPACE},
};

// The other keys that give key-downs, by name (the event's key); they matter to the typed
// word, which any key cuts.
constexpr NamedKey named_keys[] = {
    {"Enter", vk::RETURN}, {"Escape", vk::ESCAPE}, {"Shift", vk::SHIFT}, {"Backspace", 0x08},
    {"Tab", 0x09},         {"Control", 0x11},      {"Alt", 0x12},        {"PageUp", 0x21},
    {"PageDown", 0x22},    {"End", 0x23},          {"Home", 0x24},       {"Insert", 0x2D},
    {"Delete", 0x2E},      {"F1", 0x70},           {"F2", 0x71},         {"F3", 0x72},
    {"F4", 0x73},          {"F5", 0x74},           {"F6", 0x75},         {"F7", 0x76},
    {"F8", 0x77},          {"F9", 0x78},           {"F10", 0x79},        {"F11", 0x7A},
    {"F12", 0x7B},
};

uint8_t find_key(const NamedKey* table, size_t n, std::string_view name) {
    for (size_t i = 0; i < n; ++i) {
        if (name == table[i].name) {
            return table[i].vk;
        }
    }
    return 0;
}

// 'A'..'Z' for a key that types one Latin letter, in either case; otherwise 0.
uint8_t typed_letter(std::string_view key) {
    if (key.size() != 1) {
        return 0;
    }
    const char c = key[0];
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint8_t>(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint8_t>(c);
    }
    return 0;
}

// The character of a placed key ("Digit4", "KeyQ") whose place lies between first and
// last, or 0.
uint8_t placed_character(std::string_view code, std::string_view prefix, char first, char last) {
    if (code.size() != prefix.size() + 1 || code.substr(0, prefix.size()) != prefix) {
        return 0;
    }
    const char c = code.back();
    return c >= first && c <= last ? static_cast<uint8_t>(c) : 0;
}

}  // namespace

uint8_t web_virtual_key(const char* key, const char* code) {
    const std::string_view k = key;
    const std::string_view c = code;
    if (const uint8_t placed = find_key(placed_keys, std::size(placed_keys), c); placed != 0) {
        return placed;
    }
    if (const uint8_t letter = typed_letter(k); letter != 0) {
        return letter;
    }
    if (const uint8_t digit = placed_character(c, "Digit", '0', '9'); digit != 0) {
        return digit;
    }
    if (const uint8_t named = find_key(named_keys, std::size(named_keys), k); named != 0) {
        return named;
    }
    // A layout that types no Latin letter on a letter key: the letter of its place.
    return placed_character(c, "Key", 'A', 'Z');
}

bool web_game_key(uint8_t code) {
    constexpr uint8_t game_keys[] = {
        vk::RIGHT, vk::NUMPAD6, vk::LEFT,    vk::NUMPAD4, vk::UP,    vk::NUMPAD8,
        vk::DOWN,  vk::NUMPAD2, vk::NUMPAD5, 'S',         vk::SPACE, 'Z',
        'X',       'Q',         'C',         '1',         '2',       '3',
        '4',       vk::SHIFT,   vk::ESCAPE,  vk::RETURN,  'M',       'D',
        'N',       'Y',         'E',         vk::F1,      vk::F11,
    };
    return std::find(std::begin(game_keys), std::end(game_keys), code) != std::end(game_keys);
}

}  // namespace platform
