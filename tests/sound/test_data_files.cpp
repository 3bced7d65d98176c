// Checks of the committed sound bank and music text in data/, read here with readers of our
// own: the bank record image, the clips it points at, and the two music titles the game opens.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

const std::string kDataDir = HG_SOURCE_DIR "/data/";

constexpr size_t kBankBytes = 1536;
constexpr size_t kEffectTable = 328;
constexpr size_t kEffectBytes = 28;
constexpr int32_t kRingBytes = 131072;
constexpr int kBeatSamples = 256;
constexpr int kBlockSamples = 2048;

const char* const kGameEffects[] = {"QL8_BTM", "QL8_CON", "QL8_GOL",
                                    "QL8_STT", "QL8_GON", "QL8_RING"};
const char* const kTitles[] = {"OPENING", "PLAY"};

std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream f(kDataDir + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

int32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
        static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

struct Effect {
    int32_t offset, length, mask;
    bool name_terminated;
    std::string name;
    std::vector<int> samples;  // signed offsets from silence
};

struct Bank {
    std::vector<uint8_t> image, store;
    int32_t pointer = 0, blk_cont = 0, snd_max = 0;
    std::vector<Effect> effects;

    const Effect* find(const std::string& name) const {
        for (const Effect& e : effects) {
            if (e.name == name) {
                return &e;
            }
        }
        return nullptr;
    }
};

Bank read_bank() {
    Bank bank;
    bank.image = read_file("ql8_snd.dat");
    bank.store = read_file("ql8_wav.dat");
    if (bank.image.size() < kBankBytes) {
        return bank;
    }
    bank.pointer = le32(bank.image, 264);
    bank.blk_cont = le32(bank.image, 268);
    bank.snd_max = le32(bank.image, 320);
    for (int32_t n = 0; n < std::clamp(bank.snd_max, 0, 32); ++n) {
        const size_t at = kEffectTable + kEffectBytes * static_cast<size_t>(n);
        Effect e{le32(bank.image, at),
                 le32(bank.image, at + 4),
                 le32(bank.image, at + 12),
                 false,
                 "",
                 {}};
        for (size_t i = 0; i < 12 && !e.name_terminated; ++i) {
            const char c = static_cast<char>(bank.image[at + 16 + i]);
            e.name_terminated = c == '\0';
            if (!e.name_terminated) {
                e.name += c;
            }
        }
        if (e.offset >= 0 && e.length > 0 &&
            static_cast<size_t>(e.offset) + static_cast<size_t>(e.length) <= bank.store.size()) {
            for (int32_t i = 0; i < e.length; ++i) {
                e.samples.push_back(static_cast<int8_t>(bank.store[e.offset + i]));
            }
        }
        bank.effects.push_back(e);
    }
    return bank;
}

std::string read_text() {
    const std::vector<uint8_t> b = read_file("bgm.drm");
    return {b.begin(), b.end()};
}

// The name rules of the bank and the music text.
bool is_word(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

char at(const std::string& t, size_t p) {
    return p < t.size() ? t[p] : '\0';
}

size_t skip_blanks(const std::string& t, size_t p) {
    while (is_blank(at(t, p))) {
        ++p;
    }
    return p;
}

// The game's comparison of the word at p with a name: blanks before and inside are skipped
// and neither side may go on with a word character. It accepts the tail of a longer word.
bool word_at_equals(const std::string& t, size_t p, const std::string& name) {
    p = skip_blanks(t, p);
    size_t k = 0;
    while (k < name.size() && is_word(at(t, p)) && at(t, p) == name[k]) {
        p = skip_blanks(t, p + 1);
        ++k;
    }
    return k == name.size() && !is_word(at(t, p));
}

// p begins a word: the nearest byte before it that is not a blank is not a word character.
bool starts_word(const std::string& t, size_t p) {
    while (p > 0 && is_blank(t[p - 1])) {
        --p;
    }
    return p == 0 || !is_word(t[p - 1]);
}

bool is_beat(char c) {
    return !is_word(c) && c != '{' && c != '}' && c != '(' && c != ')' && c != '+' && c != '-';
}

// One title's block, read line by line: each instrument's beats before the "(" (the intro),
// between "(" and ")" (the repeated section) and after the ")".
struct Part {
    std::string intro, loop, after;
};
struct Block {
    size_t begin = 0, end = 0;       // the "{" and the "}"
    std::vector<std::string> order;  // instruments in order of first appearance
    std::map<std::string, Part> parts;
};

// The title's heading: the first position before "]" where the game's title search matches.
size_t find_title(const std::string& t, const std::string& title) {
    for (size_t p = skip_blanks(t, 0); p < t.size() && t[p] != ']'; p = skip_blanks(t, p + 1)) {
        if (word_at_equals(t, p, title)) {
            return p;
        }
    }
    return std::string::npos;
}

Block read_block(const std::string& t, const std::string& title) {
    Block b;
    size_t p = find_title(t, title);
    if (p == std::string::npos) {
        return b;
    }
    while (p < t.size() && (is_word(t[p]) || is_blank(t[p]))) {
        ++p;
    }
    b.begin = p;
    int section = 0;  // 0 intro, 1 repeat, 2 after it
    std::string* beats = nullptr;
    for (++p; p < t.size() && t[p] != '}'; ++p) {
        const char c = t[p];
        if (is_blank(c)) {
            continue;
        }
        if (is_word(c)) {
            std::string name;
            while (p < t.size() && is_word(t[p])) {
                name += t[p++];
            }
            --p;
            if (!b.parts.count(name)) {
                b.order.push_back(name);
            }
            Part& part = b.parts[name];
            beats = section == 0 ? &part.intro : section == 1 ? &part.loop : &part.after;
        } else if (is_beat(c)) {
            if (beats) {
                *beats += c;
            }
        } else {
            beats = nullptr;
            section += c == '(' || c == ')';
        }
    }
    b.end = p;
    return b;
}

TEST(SoundBankFile, IsOneRecordWhoseStoreSizeIsTheSampleFile) {
    const Bank bank = read_bank();
    ASSERT_EQ(bank.image.size(), kBankBytes);
    EXPECT_EQ(static_cast<size_t>(bank.pointer), bank.store.size());
    EXPECT_EQ(bank.blk_cont, 0);
    EXPECT_GE(bank.snd_max, 6);
    EXPECT_LE(bank.snd_max, 32);
}

TEST(SoundBankFile, EveryEffectIsNamedPlacedAndMaskedOnItsOwn) {
    const Bank bank = read_bank();
    std::set<std::string> names;
    for (size_t n = 0; n < bank.effects.size(); ++n) {
        const Effect& e = bank.effects[n];
        SCOPED_TRACE("effect " + std::to_string(n) + " " + e.name);
        EXPECT_TRUE(e.name_terminated);
        EXPECT_GE(e.name.size(), 1u);
        EXPECT_LE(e.name.size(), 11u);
        EXPECT_TRUE(std::all_of(e.name.begin(), e.name.end(),
                                [](char c) { return is_word(c) && !(c >= 'a' && c <= 'z'); }));
        EXPECT_TRUE(names.insert(e.name).second) << "name used twice";
        EXPECT_GE(e.offset, 0);
        EXPECT_GE(e.length, 1);
        EXPECT_LE(e.length, kRingBytes);
        EXPECT_LE(static_cast<int64_t>(e.offset) + e.length, bank.pointer);
        EXPECT_EQ(static_cast<uint32_t>(e.mask), 1u << n);
    }
}

TEST(SoundBankFile, HoldsTheEffectsOfTheGameFlow) {
    const Bank bank = read_bank();
    for (const char* name : kGameEffects) {
        EXPECT_NE(bank.find(name), nullptr) << name;
    }
    // Scraping the wall asks for the hit in block after block; a hit shorter than a block
    // never piles up on itself.
    const Effect* gon = bank.find("QL8_GON");
    ASSERT_NE(gon, nullptr);
    EXPECT_LE(gon->length, kBlockSamples);
}

TEST(SoundBankFile, ClipsStartAndEndAtSilenceWithoutOffset) {
    const Bank bank = read_bank();
    for (const Effect& e : bank.effects) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(e.samples.size(), static_cast<size_t>(e.length));
        EXPECT_LE(std::abs(e.samples.front()), 2);
        EXPECT_LE(std::abs(e.samples.back()), 2);
        double sum = 0;
        for (const int v : e.samples) {
            sum += v;
        }
        EXPECT_LE(std::fabs(sum / e.length), 1.0);
    }
}

TEST(MusicText, EndsTheTitleSearchAndFindsEachTitleOnlyAtItsHeading) {
    const std::string t = read_text();
    const size_t last = t.find_last_not_of(" \t\r\n");
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(t[last], ']');
    for (const std::string title : kTitles) {
        SCOPED_TRACE(title);
        std::vector<size_t> hits;
        for (size_t p = 0; p < t.size() && t[p] != ']'; ++p) {
            if (!is_blank(t[p]) && word_at_equals(t, p, title)) {
                hits.push_back(p);
            }
        }
        ASSERT_EQ(hits.size(), 1u) << "a word ends with the title's name";
        EXPECT_TRUE(starts_word(t, hits[0]));
        EXPECT_EQ(at(t, skip_blanks(t, hits[0] + title.size())), '{');
    }
}

TEST(MusicText, InstrumentsAreEffectsFoundOnlyAtTheirOwnLines) {
    const std::string t = read_text();
    const Bank bank = read_bank();
    for (const std::string title : kTitles) {
        SCOPED_TRACE(title);
        const Block b = read_block(t, title);
        ASSERT_FALSE(b.order.empty());
        EXPECT_LE(b.order.size(), 16u);
        for (const std::string& name : b.order) {
            SCOPED_TRACE(name);
            EXPECT_LE(name.size(), 11u);
            EXPECT_NE(bank.find(name), nullptr) << "not in the bank";
            for (size_t p = b.begin; p < b.end; ++p) {
                if (!is_blank(t[p]) && word_at_equals(t, p, name)) {
                    EXPECT_TRUE(starts_word(t, p)) << "found inside another word at " << p;
                }
            }
        }
    }
}

// Every instrument plays its lines before the "(" once and its lines inside the brackets for
// ever; one missing from the brackets would be searched for without end, and one whose
// intro or repeat differs in length from the others would drift out of time.
TEST(MusicText, InstrumentsKeepInStepThroughIntroAndRepeat) {
    const std::string t = read_text();
    for (const std::string title : kTitles) {
        SCOPED_TRACE(title);
        const Block b = read_block(t, title);
        ASSERT_FALSE(b.order.empty());
        const Part& first = b.parts.at(b.order[0]);
        EXPECT_GT(first.loop.size(), 0u);
        for (const std::string& name : b.order) {
            SCOPED_TRACE(name);
            const Part& part = b.parts.at(name);
            EXPECT_EQ(part.intro.size(), first.intro.size());
            EXPECT_EQ(part.loop.size(), first.loop.size());
            EXPECT_TRUE(part.after.empty());
            EXPECT_NE((part.intro + part.loop).find('@'), std::string::npos) << "never plays";
        }
    }
}

// The game adds clips onto the unsigned ring samples with saturation. Whatever order the
// clips of a moment are added in, no partial sum leaves the byte range as long as the sum of
// their positive parts, and the sum of their negative parts, stay inside it. Two effects may
// come on top of the music at any moment.
TEST(MusicText, NothingSaturatesWithTheTwoLoudestEffectsOnTop) {
    const std::string t = read_text();
    const Bank bank = read_bank();
    std::vector<int> highs, lows;
    for (const char* name : kGameEffects) {
        const Effect* e = bank.find(name);
        ASSERT_NE(e, nullptr);
        highs.push_back(*std::max_element(e->samples.begin(), e->samples.end()));
        lows.push_back(*std::min_element(e->samples.begin(), e->samples.end()));
    }
    std::sort(highs.rbegin(), highs.rend());
    std::sort(lows.begin(), lows.end());
    const int fx_high = highs[0] + highs[1];
    const int fx_low = lows[0] + lows[1];

    for (const std::string title : kTitles) {
        SCOPED_TRACE(title);
        const Block b = read_block(t, title);
        ASSERT_FALSE(b.order.empty());
        // The intro and the repeat twice: the tails of the repeat's end run into its start.
        std::vector<int> high, low;
        for (const std::string& name : b.order) {
            const Part& part = b.parts.at(name);
            const std::string beats = part.intro + part.loop + part.loop;
            const Effect* clip = bank.find(name);
            ASSERT_NE(clip, nullptr);
            for (size_t beat = 0; beat < beats.size(); ++beat) {
                if (beats[beat] != '@') {
                    continue;
                }
                const size_t start = beat * kBeatSamples;
                if (high.size() < start + clip->samples.size()) {
                    high.resize(start + clip->samples.size());
                    low.resize(start + clip->samples.size());
                }
                for (size_t i = 0; i < clip->samples.size(); ++i) {
                    high[start + i] += std::max(clip->samples[i], 0);
                    low[start + i] += std::min(clip->samples[i], 0);
                }
            }
        }
        ASSERT_FALSE(high.empty());
        const int music_high = *std::max_element(high.begin(), high.end());
        const int music_low = *std::min_element(low.begin(), low.end());
        EXPECT_LE(music_high + fx_high, 127) << "music up to " << music_high;
        EXPECT_GE(music_low + fx_low, -128) << "music down to " << music_low;
    }
}

}  // namespace
