// The indexed music scanner against the plain one (music_reference.h), on the fuzz corpus,
// the game's own music text, random texts rich in the bytes that steer the scans and the
// texts built to make a plain scan walk far: the same title, instruments and warnings when a
// title is opened, and the same position and hit for every instrument at every beat.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "music_reference.h"
#include "music_texts.h"
#include "sound/music.h"
#include "sound_test_util.h"

namespace {

reference::TEXT plain(const std::string& text) {
    // The view borrows the string's bytes, so the string must outlive it and stay unchanged; a
    // temporary would leave it dangling.
    return {reinterpret_cast<const uint8_t*>(text.c_str()), static_cast<int32_t>(text.size())};
}

// Binary mode keeps each byte as stored. A file that can't be opened gives an empty string rather
// than an error, so a caller that needs the data must check the size.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The titles tried on a text: the game's two, names with blanks, none, and the first words
// of a short text.
std::vector<std::string> titles_for(const std::string& text) {
    std::vector<std::string> titles = {"PLAY", "OPENING", " PL AY", "", "-PLAY", "NOTHERE"};
    const char* t = text.c_str();
    // Six titles are fixed, so at most four words are added, and none from a text of 1000 bytes or
    // more. A word already in the list is added again, which costs little because
    // expect_same_music plays a block once.
    for (size_t p = 0; p < text.size() && text.size() < 1000 && titles.size() < 10; ++p) {
        char word[40];
        // A word starts where the byte before it is not part of one. The copy must come last in
        // the condition: it fills the buffer that strlen reads below.
        if (chek_al(t + p) == 1 && (p == 0 || chek_al(t + p - 1) == 0) &&
            copy_word_n(word, sizeof word, t + p) == 1) {
            titles.emplace_back(t + p, std::strlen(word));
        }
    }
    return titles;
}

// Every position's blank skip and word step, over the whole text.
void expect_same_steps_over_words(const SOUNDWORK* sp, const std::string& text) {
    const BGMTEXT t = whole_text(sp);
    const reference::TEXT r = plain(text);
    // The end position is included, since a scan can come to rest there. Both scanners must agree
    // on it too.
    for (int32_t p = 0; p <= t.len; ++p) {
        ASSERT_EQ(lskip_space(t, p), reference::lskip_space(r, p)) << "at " << p;
        ASSERT_EQ(lserch_unal(t, p), reference::lserch_unal(r, p)) << "at " << p;
    }
}

// The line search from every position of the open title's block, for each instrument and
// for names that are not instruments.
void expect_same_searches(const SOUNDWORK* sp, const reference::MUSIC& m, const std::string& text) {
    const BGMTEXT block = title_block(sp);
    // The pointer stays valid after the temporary view is gone because it points into the text.
    // Starting both views at the title's '{' lets their offsets be compared without conversion.
    const reference::TEXT r{plain(text).scp + m.title_p, block.len};
    // One name that is not expected in the texts and one with blanks in it, so that failed
    // searches and blanks in the wanted name are covered as well.
    std::vector<std::string> names = {"ZZ", " K I CK"};
    for (int32_t i = 0; i < m.inst_max; ++i) {
        names.emplace_back(m.inst[i].name);
    }
    for (const std::string& name : names) {
        // A full search from each position makes the work grow with at least the square of the
        // block's length, which is why callers ask for this only on short texts.
        for (int32_t p = 0; p <= block.len; ++p) {
            ASSERT_EQ(lserch_inst(block, p, name.c_str()),
                      reference::lserch_inst(r, p, name.c_str()))
                << "name '" << name << "' from " << p;
        }
    }
}

// Steps of the open title: each beat's hit and position under both scanners, and then the
// positions the game's music step leaves.
void expect_same_beats(SOUNDWORK* sp, reference::MUSIC* m, const std::string& text, int steps) {
    const BGMTEXT block = title_block(sp);
    const reference::TEXT r{plain(text).scp + m->title_p, block.len};
    // Both flags must be set, or sound_play_bgm would leave the positions where they are and the
    // comparison after the step would fail.
    sp->snd_hard_f = 1;
    sp->bgm_f = 1;
    for (int step = 0; step < steps; ++step) {
        // A scratch copy of the positions: the beats below advance it, while the ones in sp stay
        // put until sound_play_bgm moves them. It is taken afresh at each step.
        int32_t p[BGM_INSTS];
        for (int32_t i = 0; i < m->inst_max; ++i) {
            p[i] = sp->bgm.inst[i].p;
        }
        for (int j = 0; j < BLOCK_BEATS; ++j) {
            for (int32_t i = 0; i < m->inst_max; ++i) {
                INSTKIND& in = m->inst[i];
                // The same beat is scanned twice, by the indexed scanner on the copy and by the
                // plain one on its own position in m. Both start from 0 when the title is opened
                // and must stay equal from then on.
                const int16_t hit = lchek_bang(sp, block, &p[i], in.name);
                // Kept before the plain scanner moves in.p, so that a failure tells where the scan
                // began.
                const int32_t from = in.p;
                ASSERT_EQ(hit, reference::lchek_bang(r, &in.p, in.name))
                    << "step " << step << " beat " << j << " " << in.name << " from " << from;
                ASSERT_EQ(p[i], in.p)
                    << "step " << step << " beat " << j << " " << in.name << " from " << from;
            }
        }
        // Plays the same eight beats again from the untouched positions in sp, so its result must
        // match the copy. This ties the real music step to the beat by beat scan.
        sound_play_bgm(sp, 1);
        for (int32_t i = 0; i < m->inst_max; ++i) {
            ASSERT_EQ(sp->bgm.inst[i].p, p[i]) << "after step " << step;
        }
    }
}

// Opens each title under both scanners from no open title, and compares what they leave.
void expect_same_music(const std::string& text, int steps, bool every_search) {
    SCOPED_TRACE(text.size() < 200 ? "text \"" + text + "\""
                                   : std::to_string(text.size()) + " bytes");
    // No clips are needed, as only positions and hits are compared and not the sound.
    auto sp = make_sound({});
    set_music_text(sp.get(), text);
    expect_same_steps_over_words(sp.get(), text);
    // Different titles can lead to one block, and playing it again would only repeat the same
    // comparison.
    std::vector<int32_t> played;  // the blocks already played, by title_p
    for (const std::string& title : titles_for(text)) {
        SCOPED_TRACE("title \"" + title + "\"");
        reference::MUSIC m;
        // A title that is not found leaves the previous one in place, whereas m is new for each
        // title. Without this reset the two sides would differ after a failed search.
        sp->bgm.title_p = 0;
        sp->bgm.title_name[0] = '\0';
        sp->bgm.inst_max = 0;
        ::testing::internal::CaptureStderr();
        open_bgm(sp.get(), title.c_str());
        // The capture covers open_bgm alone, so the text compared below holds its warnings and
        // nothing from the plain scanner, which gathers its own in m.
        const std::string warnings = ::testing::internal::GetCapturedStderr();
        reference::open_title(&m, plain(text), title.c_str());
        EXPECT_EQ(warnings, m.warnings);
        // Fatal, because the helpers below add this offset to the text and take both blocks to be
        // the same.
        ASSERT_EQ(sp->bgm.title_p, m.title_p);
        EXPECT_STREQ(sp->bgm.title_name, m.title_name);
        // Must hold before the loop, which uses one count to index the instruments of both sides.
        ASSERT_EQ(sp->bgm.inst_max, m.inst_max);
        for (int32_t i = 0; i < m.inst_max; ++i) {
            ASSERT_STREQ(sp->bgm.inst[i].name, m.inst[i].name) << "instrument " << i;
            ASSERT_EQ(sp->bgm.inst[i].p, 0);
        }
        if (std::find(played.begin(), played.end(), m.title_p) != played.end()) {
            continue;
        }
        played.push_back(m.title_p);
        // The costly search runs for the first block played and not for later titles of the same
        // text.
        if (every_search && played.size() == 1) {
            expect_same_searches(sp.get(), m, text);
        }
        expect_same_beats(sp.get(), &m, text, steps);
    }
}

// Short pieces of the music text, weighted towards the bytes that steer the scans.
std::string random_text(std::mt19937* rng) {
    // A piece listed more often is drawn more often: '@' and the blank stand here three times, the
    // brackets '(' , ')' and '}' twice. The words of 11, 12 and 13 letters lie around the limit of
    // 11 for an instrument name, and N1 to N17 can exceed the 16 instruments. The NUL is built by
    // count because a literal would end at it and give an empty piece.
    static const std::vector<std::string> kPieces = {"(",
                                                     ")",
                                                     "{",
                                                     "}",
                                                     "[",
                                                     "]",
                                                     "@",
                                                     "+",
                                                     "-",
                                                     " ",
                                                     "\n",
                                                     "\t",
                                                     ".",
                                                     "@@",
                                                     "@.",
                                                     "..",
                                                     "(",
                                                     ")",
                                                     "}",
                                                     "@",
                                                     " ",
                                                     "@",
                                                     ".",
                                                     " ",
                                                     "PLAY",
                                                     "OPENING",
                                                     "KICK",
                                                     "HAT",
                                                     "OHAT",
                                                     "A",
                                                     "B",
                                                     "AB",
                                                     "BA",
                                                     "KI CK",
                                                     "kick",
                                                     "P LAY",
                                                     "_",
                                                     "1",
                                                     "A1",
                                                     "XPLAY",
                                                     "PLAY1",
                                                     "ABCDEFGHIJKL",
                                                     "ABCDEFGHIJKLM",
                                                     "ABCDEFGHIJK",
                                                     "ABCDE FGHIJKLM",
                                                     "abcdefghijklm",
                                                     std::string(1, '\0'),
                                                     "\r",
                                                     "N1",
                                                     "N2",
                                                     "N3",
                                                     "N4",
                                                     "N5",
                                                     "N6",
                                                     "N7",
                                                     "N8",
                                                     "N9",
                                                     "N10",
                                                     "N11",
                                                     "N12",
                                                     "N13",
                                                     "N14",
                                                     "N15",
                                                     "N16",
                                                     "N17",
                                                     "\x80",
                                                     "PLAY {",
                                                     "OPENING {"};
    std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
    // Zero is possible, so some texts are empty or just "PLAY {". At the upper end 70 pieces of at
    // most 14 bytes after those 6 make 986, below the 1000 at which titles_for stops adding words.
    std::uniform_int_distribution<int> count(0, 70);
    // Half of the texts open a title at once; in the others one appears only if the pieces happen
    // to form it.
    std::string s = (*rng)() % 2 == 0 ? "PLAY {" : "";
    for (int n = count(*rng); n > 0; --n) {
        s += kPieces[piece(*rng)];
    }
    return s;
}

TEST(MusicIndex, SmallTextsFromTheSteeringBytesScanAsThePlainScanner) {
    // The fixed seed repeats the run with the same standard library; another may map the numbers
    // to other pieces. The generator is shared by the whole loop, so a text depends on the ones
    // drawn before it.
    std::mt19937 rng(5);
    for (int n = 0; n < 1000; ++n) {
        // An ASSERT in a helper leaves only that helper. The wrapper turns it into the end of the
        // test, so the run stops at the first text that differs.
        ASSERT_NO_FATAL_FAILURE(expect_same_music(random_text(&rng), 40, true));
    }
}

TEST(MusicIndex, TheFuzzCorpusScansAsThePlainScanner) {
    // The order of the entries is not specified, so the path in the trace is what identifies a
    // failing text.
    for (const auto& e :
         std::filesystem::directory_iterator(HG_SOURCE_DIR "/fuzz/corpus/fuzz_music")) {
        SCOPED_TRACE(e.path().string());
        const std::string text = read_bytes(e.path());
        // 120 steps are 960 beats for each block, and the search from each position is kept to
        // texts under 700 bytes.
        ASSERT_NO_FATAL_FAILURE(expect_same_music(text, 120, text.size() < 700));
    }
}

TEST(MusicIndex, TheGamesMusicPlaysAsWithThePlainScanner) {
    const std::string text = read_bytes(HG_SOURCE_DIR "/data/bgm.drm");
    // An unreadable file would come back empty and then compare equal without testing anything.
    ASSERT_GT(text.size(), 0u);
    // 2000 steps are 16000 beats, enough for repeats to come round many times, so a position that
    // drifts late would still show.
    ASSERT_NO_FATAL_FAILURE(expect_same_music(text, 2000, false));
}

TEST(MusicIndex, TextsThatMakeThePlainScannerWalkFarScanAsIt) {
    const std::string texts[] = {
        music_texts::rescan(3000),   music_texts::near_miss(4000),  music_texts::late_titles(3000),
        music_texts::no_title(3000), music_texts::long_block(3000),
    };
    for (const std::string& text : texts) {
        // The search from each position is left out because these texts already make a single
        // plain search long.
        ASSERT_NO_FATAL_FAILURE(expect_same_music(text, 120, false));
    }
}

}  // namespace
