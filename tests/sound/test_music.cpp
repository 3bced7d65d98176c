/*
 * Plays short music texts through the real music code and compares what comes out, beat by beat,
 * with hits worked out by hand. A text goes into a SOUNDWORK record, open_bgm picks a title's
 * block, and sound_out and sound_play_bgm then take turns while a fake device catches the mixed
 * blocks. The record carries each instrument's reading position from step to step, so the order of
 * steps within a test matters. Tests of the searches and of loading use a bare record without a
 * device and look at its fields directly.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/trace.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound_test_util.h"

namespace {

// KICK has 8 beats before the bracket and 16 inside; SNARE and HAT have only their 16 inside. They
// therefore start in the repeat at once, while KICK still plays its intro.
const char* const EXAMPLE =
    "PLAY {\n"
    " KICK  @...@...\n"
    " (\n"
    " KICK  @...@...@...@.@.\n"
    " SNARE ....@.......@...\n"
    " HAT   @.@.@.@.@.@.@.@.\n"
    " )\n"
    "}\n"
    "]\n";

// Each instrument's clip is one sample with its own bit, so a mixed block shows which
// instruments hit at each of its eight beats.
constexpr uint8_t KICK = 1, SNARE = 2, HAT = 4;
using Hits = std::vector<uint8_t>;  // per beat, the bits of the instruments that hit

// Holds a record whose three clips are one sample long, so a hit changes only the first sample of
// its beat and never runs into the next one.
class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        // Silence is 0x80, so KICK and HAT on one beat give 0x80 + 1 + 4 = 0x85, and taking 0x80
        // off leaves both bits.
        sp_ = make_sound({{"KICK", {KICK}}, {"SNARE", {SNARE}}, {"HAT", {HAT}}}, &hw_);
        // The fake device starts with both slots done; clearing them leaves it to step() to say
        // when a slot is free.
        hw_.slot_done[0] = hw_.slot_done[1] = false;
    }

    void start(const std::string& text, const char* title = "PLAY") {
        // The text has to be in place before open_bgm, which searches it for the title. Without
        // bgm_f the positions would stay where they are.
        set_music_text(sp_.get(), text);
        sp_->bgm_f = 1;
        open_bgm(sp_.get(), title);
    }

    // One output tick with the music step behind it; returns the block the step mixed,
    // taken from the device when it is sent at the next tick.
    Hits step(int16_t snd_f = 1) {
        hw_.slot_done[0] = true;
        if (sound_out(sp_.get(), snd_f) == 1) {
            sound_play_bgm(sp_.get(), snd_f);
        }
        // write() clears the done flag of the slot it fills, so slot 0 is marked done again for
        // the second sound_out, the one that sends the block just mixed.
        hw_.slot_done[0] = true;
        size_t before = hw_.writes.size();
        sound_out(sp_.get(), snd_f);
        hw_.slot_done[0] = false;
        Hits hits(BLOCK_BEATS, 0);
        // Without a new write the result stays all zeros, rather than showing the previous block a
        // second time.
        if (hw_.writes.size() > before) {
            for (int j = 0; j < BLOCK_BEATS; ++j) {
                hits[j] = static_cast<uint8_t>(hw_.writes.back().samples[BEAT_SAMPLES * j] - 0x80);
            }
        }
        return hits;
    }

    std::vector<std::string> inst_names() const {
        std::vector<std::string> names;
        for (int i = 0; i < sp_->bgm.inst_max; ++i) {
            names.emplace_back(sp_->bgm.inst[i].name);
        }
        return names;
    }

    // Declared before sp_ and so destroyed after it: the record keeps a plain pointer to this
    // device.
    FakeWaveOut hw_;
    std::unique_ptr<SOUNDWORK> sp_;
};

TEST_F(Music, OpeningTheExampleFindsItsInstrumentsInOrder) {
    start(EXAMPLE);
    EXPECT_EQ(inst_names(), (std::vector<std::string>{"KICK", "SNARE", "HAT"}));
    EXPECT_STREQ(sp_->bgm.title_name, "PLAY");
    // title_p is the index of the "{": "PLAY " takes bytes 0 to 4. Each instrument's p counts from
    // there, not from the start of the text.
    EXPECT_EQ(sp_->bgm.title_p, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sp_->bgm.inst[i].p, 0);
    }
}

TEST_F(Music, TheExamplePlaysItsIntroThenRepeatsEveryTwoSteps) {
    start(EXAMPLE);
    // Step 1 is KICK's intro over the first half of the other two lines. Step 2 is the first half
    // of KICK's repeat over their second half. Both give the same hits.
    const Hits step2 = {KICK | HAT, 0, HAT, 0, KICK | SNARE | HAT, 0, HAT, 0};
    // KICK is now in the second half of its repeat, "@...@.@.", which adds the hit on beat 6.
    // After that the 16 beats come round every two steps.
    const Hits step3 = {KICK | HAT, 0, HAT, 0, KICK | SNARE | HAT, 0, KICK | HAT, 0};
    EXPECT_EQ(step(), step2) << "step 1";
    EXPECT_EQ(step(), step2) << "step 2";
    EXPECT_EQ(step(), step3) << "step 3";
    for (int n = 4; n < 12; n += 2) {
        EXPECT_EQ(step(), step2) << "step " << n;
        EXPECT_EQ(step(), step3) << "step " << n + 1;
    }
}

TEST_F(Music, HitsAreCountedInTheLog) {
    TraceLog log;
    sp_->trace = &log;
    start(EXAMPLE);
    step();
    sp_->trace = nullptr;
    // In the first eight beats KICK hits twice, SNARE once and HAT four times.
    EXPECT_EQ(log.music, 2 + 1 + 4);
    EXPECT_EQ(log.events, "");
}

TEST_F(Music, SoundOffHoldsThePositionsAndTheDueBeatsFollow) {
    start(EXAMPLE);
    step();
    int32_t p[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = sp_->bgm.inst[i].p;
    }
    for (int tick = 0; tick < 10; ++tick) {
        sound_play_bgm(sp_.get(), 0);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sp_->bgm.inst[i].p, p[i]);
    }
    // The ten silent calls used up no beats, so these are steps 2 and 3 of the example, as if
    // there had been no pause.
    EXPECT_EQ(step(), (Hits{KICK | HAT, 0, HAT, 0, KICK | SNARE | HAT, 0, HAT, 0}));
    EXPECT_EQ(step(), (Hits{KICK | HAT, 0, HAT, 0, KICK | SNARE | HAT, 0, KICK | HAT, 0}));
}

TEST_F(Music, NothingAdvancesWithoutTheDeviceOrTheMusicFlag) {
    start(EXAMPLE);
    sp_->snd_hard_f = 0;
    sound_play_bgm(sp_.get(), 1);
    sp_->snd_hard_f = 1;
    sp_->bgm_f = 0;
    sound_play_bgm(sp_.get(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sp_->bgm.inst[i].p, 0);
    }
}

TEST_F(Music, ATitleWithoutHitsStillAdvances) {
    start("PLAY { KICK ........ ....\n KICK .... } ]");
    EXPECT_EQ(step(), Hits(8, 0));
    // The "{" is byte 5 and the eighth rest byte 19, so reading goes on at byte 20, which is 15
    // from the brace.
    EXPECT_EQ(sp_->bgm.inst[0].p, 15);
    EXPECT_EQ(step(), Hits(8, 0));
    // Four rests finish the first line and four come from the second KICK line, ending at byte 35;
    // the next byte is 36, and 36 - 5 = 31.
    EXPECT_EQ(sp_->bgm.inst[0].p, 31);
}

TEST_F(Music, AnInstrumentEndsAtTheEndOfItsBlock) {
    start("PLAY {\n KICK @.@.\n HAT @\n KICK @@\n}\nOTHER { KICK @@@@@@@@ } ]");
    EXPECT_EQ(inst_names(), (std::vector<std::string>{"KICK", "HAT"}));
    // KICK's two lines join to "@.@.@@", giving beats 0, 2, 4 and 5. Its line in the OTHER block
    // must not follow.
    EXPECT_EQ(step(), (Hits{KICK | HAT, 0, KICK, 0, KICK, KICK, 0, 0}));
    EXPECT_EQ(step(), Hits(8, 0));
    EXPECT_EQ(step(), Hits(8, 0));
}

TEST_F(Music, TitleSearch) {
    struct Case {
        const char* text;
        const char* title;
        bool found;
    } cases[] = {
        {"PLAY1 { KICK @ } ]", "PLAY", false},  // the head of a longer word
        {"XPLAY { KICK @ } ]", "PLAY", true},   // the tail of one
        {"P L\tAY { KICK @ } ]", "PLAY", true},
        {"play { KICK @ } ]", "PLAY", false},
        {"OPENING { HAT @ } ] PLAY { KICK @ }", "PLAY", false},
        {"OPENING { HAT @ } PLAY { KICK @ } ]", "PLAY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start("OLD { SNARE @ } ]", "OLD");
        // Marks the current ring block, to show that open_bgm silences it whether or not the title
        // is found.
        sp_->hgm_ringbuff[SND_BLOCK * sp_->blk_cont + 1] = 0x33;
        set_music_text(sp_.get(), c.text);
        open_bgm(sp_.get(), c.title);
        EXPECT_EQ(sp_->hgm_ringbuff[SND_BLOCK * sp_->blk_cont + 1], 0x80);
        // When the title is not found, the instruments of the title opened before stay in the
        // record, hence SNARE.
        EXPECT_EQ(inst_names(), (std::vector<std::string>{c.found ? "KICK" : "SNARE"}));
    }
}

TEST_F(Music, NameMatchesAtTheTailOfAnotherWord) {
    start("PLAY { HAT @ ( OHAT .@ ) } ]");
    EXPECT_EQ(inst_names(), (std::vector<std::string>{"HAT", "OHAT"}));
    // After its own "@", HAT goes on with the ".@" of OHAT, again and again. OHAT has no clip in
    // the bank and adds no bit.
    EXPECT_EQ(step(), (Hits{HAT, 0, HAT, 0, HAT, 0, HAT, 0}));
}

// Texts that break the format: none may hang, read outside the text or overrun a field.
TEST_F(Music, MalformedTextsEndCleanly) {
    std::string seventeen = "PLAY {";
    for (int i = 0; i < 17; ++i) {
        seventeen += " I" + std::to_string(i) + " @";
    }
    seventeen += " } ]";
    struct Case {
        std::string text;
        std::vector<std::string> insts;
        int hits;  // over the first eight steps
        const char* warning;
    } cases[] = {
        {"", {}, 0, ""},
        {"{", {}, 0, ""},
        {"}", {}, 0, ""},
        {"PLAY", {}, 0, ""},
        {"PLAY {", {}, 0, ""},
        {"PLAY { KICK @@@@", {"KICK"}, 4, ""},
        {"PLAY { KICK @@ } ", {"KICK"}, 2, ""},
        {"PLAY { KICK @.@. ( HAT @@ ) } ]", {"KICK", "HAT"}, 2 + 64, ""},
        // The first search of SNARE and HAT goes round the first repeat, which they are not in.
        {"PLAY { ( KICK @@ ) SNARE @ ( HAT @ ) } ]", {"KICK", "SNARE", "HAT"}, 64, ""},
        {"PLAY { KICK @@ ) } ]", {"KICK"}, 64, ""},
        // A ')' without '(' turns the search back to the block's start, short of KICK.
        {"PLAY { ) ) ) KICK @ ) } ]", {"KICK"}, 0, ""},
        {"PLAY { ( KICK @@ } ]", {"KICK"}, 2, ""},
        {"PLAY { ( ( KICK @ ) ) } ]", {"KICK"}, 64, ""},
        {"PLAY { ( ) } ]", {}, 0, ""},
        {"PLAY { KICK @@ ( ) } ]", {"KICK"}, 2, ""},
        {std::string("PLAY { KICK @\0@ } ]", 19), {"KICK"}, 2, ""},
        // Blanks inside a word are skipped when names are compared, not when copied.
        {"PLAY { KI @ KI CK @ } ]", {"KI", "KI"}, 0, ""},
        {"PLAY { ABCDEFGHIJKLMNOP @@ ABCDEFGHIJKLMNOP @ } ]",
         {"ABCDEFGHIJK"},
         0,
         "bgm.drm: title PLAY: instrument name longer than 11 characters, cut"},
        {seventeen,
         {"I0", "I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9", "I10", "I11", "I12", "I13",
          "I14", "I15"},
         0,
         "bgm.drm: title PLAY: more than 16 instruments, the rest left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TraceLog log;
        ::testing::internal::CaptureStderr();
        start(c.text);
        sp_->trace = &log;
        // Eight steps are 64 beats, so a repeated line of nothing but "@" counts 64 hits.
        for (int n = 0; n < 8; ++n) {
            step();
        }
        sp_->trace = nullptr;
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(inst_names(), c.insts);
        EXPECT_EQ(log.music, c.hits);
        if (*c.warning == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(err.find(c.warning), 0u) << err;
        }
        // The distance from the "{" to the end of the text: a position may reach the end but not
        // pass it.
        int32_t block_len = sp_->bgm.bgm_l - sp_->bgm.title_p;
        for (int i = 0; i < sp_->bgm.inst_max; ++i) {
            EXPECT_GE(sp_->bgm.inst[i].p, 0);
            EXPECT_LE(sp_->bgm.inst[i].p, block_len);
        }
    }
}

TEST_F(Music, AnOverlongTitleNameIsCut) {
    const std::string title(40, 'T');
    ::testing::internal::CaptureStderr();
    start(title + " { KICK @ } ]", title.c_str());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::string(sp_->bgm.title_name), std::string(31, 'T'));
    EXPECT_NE(err.find("title name longer than 31 characters, cut"), std::string::npos);
    EXPECT_EQ(inst_names(), (std::vector<std::string>{"KICK"}));
}

TEST(Lserch, InstFollowsTheRepeatBackAndGivesUpAfterOneRound) {
    SOUNDWORK s{};
    set_music_text(&s, "{ A @ ( B @ A @@ ) }");
    BGMTEXT t = whole_text(&s);
    EXPECT_EQ(lserch_inst(t, 0, "A"), 2);
    // The text's "A" words are at 2 and 12, "B" at 8, the "(" at 6 and the ")" at 17. Starting at
    // 3 passes the first A.
    EXPECT_EQ(lserch_inst(t, 3, "A"), 12);
    EXPECT_EQ(lserch_inst(t, 17, "A"), 12);  // from ')' back to the repeat
    EXPECT_EQ(lserch_inst(t, 17, "B"), 8);
    // A name found nowhere gives the text's length, not a negative number.
    EXPECT_EQ(lserch_inst(t, 17, "C"), t.len);
    EXPECT_EQ(lserch_unal(t, 12), 14);
    // Reading at the length gives "}", so a text that breaks off ends like a closed block.
    EXPECT_EQ(lbyte(t, t.len), '}');
}

class MusicFile : public WithDataFiles {};

TEST_F(MusicFile, IsReadWholeWhateverItsLength) {
    for (size_t n : {0, 1, 1023, 1024, 1025, 2048, 5000}) {
        SCOPED_TRACE(n);
        std::string text(n, '.');
        for (size_t i = 0; i < n; ++i) {
            // 1024 is not a multiple of 26, so a block of that size dropped, repeated or misplaced
            // would shift the letters and show up in the comparison.
            text[i] = static_cast<char>('a' + i % 26);
        }
        write_file(BGMFILE, text);
        SOUNDWORK s{};
        load_music(&s);
        ASSERT_EQ(s.bgm.bgm_l, static_cast<int32_t>(n));
        // An empty file still gets a buffer holding just the NUL; only a missing file leaves the
        // pointer null.
        ASSERT_NE(s.bgm.hgm_bgm, nullptr);
        EXPECT_EQ(std::memcmp(s.bgm.hgm_bgm.get(), text.data(), n), 0);
        EXPECT_EQ(s.bgm.hgm_bgm[n], 0);
    }
}

TEST_F(MusicFile, AnOversizedFileIsCutWithAWarning) {
    write_file(BGMFILE, std::string(BGM_TEXT_MAX + 5, '.'));
    SOUNDWORK s{};
    ::testing::internal::CaptureStderr();
    load_music(&s);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.bgm.bgm_l, BGM_TEXT_MAX);
    EXPECT_EQ(s.bgm.hgm_bgm[BGM_TEXT_MAX], 0);
    EXPECT_EQ(err.find("bgm.drm: longer than"), 0u) << err;
}

// What the file service hands over: at most BGM_TEXT_MAX bytes are kept, a NUL behind them,
// and the index answers for what was kept, so a title beyond the cut is not found.
TEST(TakenText, IsCutAtTheCapWithTheMessage) {
    struct Case {
        size_t n;
        const char* err;
    } cases[] = {
        {0, ""},
        {BGM_TEXT_MAX, ""},
        {BGM_TEXT_MAX + 1, "bgm.drm: longer than 1048576 bytes, the rest left out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::string text(c.n, '.');
        // Overwrites as many bytes as it puts in, so the length under test stays c.n.
        text.replace(0, std::min<size_t>(c.n, 13), std::string("PLAY { KICK @").substr(0, c.n));
        SOUNDWORK s{};
        ::testing::internal::CaptureStderr();
        take_bgm_text(&s, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
        ASSERT_EQ(s.bgm.bgm_l, static_cast<int32_t>(std::min<size_t>(c.n, BGM_TEXT_MAX)));
        EXPECT_EQ(s.bgm.hgm_bgm[s.bgm.bgm_l], 0);
        // The search passes the word and the blank and stops at the "{", byte 5.
        EXPECT_EQ(lserch_unal(whole_text(&s), 0), c.n == 0 ? 0 : 5);
    }
    std::string past(BGM_TEXT_MAX, '.');
    past += " PLAY { KICK @ }";
    SOUNDWORK s{};
    ::testing::internal::CaptureStderr();
    take_bgm_text(&s, reinterpret_cast<const uint8_t*>(past.data()), past.size());
    ::testing::internal::GetCapturedStderr();
    // The title begins one byte behind the cut, after the blank, so none of it was kept.
    open_bgm(&s, "PLAY");
    EXPECT_EQ(s.bgm.inst_max, 0);
}

TEST_F(MusicFile, AMissingFileLeavesNoText) {
    SOUNDWORK s{};
    load_music(&s);
    EXPECT_EQ(s.bgm.bgm_l, 0);
    EXPECT_EQ(s.bgm.hgm_bgm, nullptr);
    open_bgm(&s, "PLAY");
    EXPECT_EQ(s.bgm.inst_max, 0);
}

}  // namespace
