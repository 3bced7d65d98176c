// Music texts built to send a plain scanner far through the text, at any size: for the
// differential test of the music scanner and for its benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace music_texts {

// Sixteen instruments of the game's sound bank, none the tail of another.
inline const char* const kInsts[16] = {"KICK",  "SNARE", "CLAP",   "HATC",  "HATO",  "BS_A2",
                                       "BS_A3", "BS_F2", "BS_C3",  "BS_G2", "ST_AM", "ST_F",
                                       "ST_C",  "ST_G",  "PAD_AM", "BL_A4"};

// n bytes that no search stops in and no instrument reads: rests and '-', no word, no
// bracket. Its first byte ends a run of beats.
inline std::string filler(size_t n) {
    static const char kPattern[] = "-. .-..\t.- .. .\n";
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        s += kPattern[i % (sizeof kPattern - 1)];
    }
    return s;
}

// At least n bytes of words that look like name to a comparison for a while, none of them
// ending in it: the name with a word character more, its head, the same with a blank inside,
// the last character changed.
inline std::string near_misses(const std::string& name, size_t n) {
    std::string head = name.substr(0, name.size() - 1);
    const std::string words[] = {name + "S", head, head.substr(0, 1) + " " + name.substr(1) + "_",
                                 head + "Q"};
    std::string s;
    for (size_t i = 0; s.size() < n; ++i) {
        s += words[i % 4] + " - ";
    }
    return s;
}

// PLAY with 16 one-beat lines, one per instrument, inside the repeated section and filler
// after each: every beat ends a line, and the instrument's next line lies round the repeat.
inline std::string rescan(size_t size) {
    std::string s = "PLAY {\n(\n";
    const size_t chunk = size > 200 ? (size - 200) / 16 : 1;
    for (const char* name : kInsts) {
        s += std::string(name) + " @\n" + filler(chunk) + "\n";
    }
    return s + ")\n}\n]\n";
}

// As rescan, but the filler holds near misses of the instruments' names (so the block has
// more than 16 words), and each line stands once before the repeat and once in it.
inline std::string near_miss(size_t size) {
    std::string s = "PLAY {\n";
    for (const char* name : kInsts) {
        s += std::string(name) + " @.\n";
    }
    s += "(\n";
    const size_t chunk = size > 400 ? (size - 400) / 16 : 1;
    for (size_t i = 0; i < 16; ++i) {
        s += std::string(kInsts[i]) + " @\n" + near_misses(kInsts[(i + 1) % 16], chunk) + "\n";
    }
    return s + ")\n}\n]\n";
}

// Near misses of both titles and no ']': no title is ever found.
inline std::string no_title(size_t size) {
    std::string s;
    while (s.size() + 200 < size) {
        s += near_misses("PLAY", 64) + near_misses("OPENING", 64) + "\n";
    }
    return s + filler(size - s.size());
}

// The titles at the very end, behind near misses of PLAY and OPENING.
inline std::string late_titles(size_t size) {
    const std::string tail =
        "OPENING {\n KICK @...@... HAT @.@. ( KICK @@ HAT .@ )\n}\n"
        "PLAY {\n KICK @.@. SNARE ..@. ( KICK @@ SNARE .@ )\n}\n]\n";
    return no_title(size > tail.size() ? size - tail.size() : 0) + tail;
}

// One title whose block is a long song without repeat: every line of all 16 instruments
// again and again, for discovery to read word by word.
inline std::string long_block(size_t size) {
    std::string s = "PLAY {\n";
    for (size_t i = 0; s.size() + 8 < size; ++i) {
        s += std::string(" ") + kInsts[i % 16] + (i % 3 == 0 ? " @...@.@." : " .@..@...") + "\n";
    }
    return s + "}\n]\n";
}

// Word characters and blanks only, from a fixed pseudo-random sequence: one word in which
// almost every tail is new, the most the index of a text can hold.
inline std::string tails(size_t size) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_ ";
    std::string s(size, ' ');
    uint32_t r = 1;
    for (char& c : s) {
        r = r * 1103515245u + 12345u;
        c = kChars[(r >> 16) % (sizeof kChars - 1)];
    }
    return s;
}

}  // namespace music_texts
