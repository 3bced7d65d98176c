/*
 * Tests the sound bank from its word helpers up to whole bank files. The word, search and mixing
 * tests call the functions directly, the latter two on a record built by make_sound, and look at
 * the ring bytes, where 0x80 is silence and a sample is added to it. The bank file tests start
 * from one good image, spoil or shorten it, write it to files in memory and load it through
 * sound_setup. Most of that goes through load_and_play, which checks the limits a loaded record
 * must keep and then plays with it, so that a bad entry let through would be used.
 */
#include <cstring>
#include <string>
#include <vector>

#include "base/trace.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"
#include "sound_test_util.h"

namespace {

// The values run from first to first + 6 and repeat. Since 7 does not divide the block size, a
// clip continued from the wrong sample shows: with first 1, sample 2048 is 5 (2048 % 7 = 4), while
// sample 0 is 1.
std::vector<uint8_t> clip_of(int n, uint8_t first) {
    std::vector<uint8_t> c(n);
    for (int i = 0; i < n; ++i) {
        c[i] = static_cast<uint8_t>(first + i % 7);
    }
    return c;
}

// Leading blanks are skipped, letters are stored in upper case, and the copy ends at the first
// character that is not part of a word. Without a word at the start the result is 0 and the
// destination keeps what it held, which the text put into dst beforehand shows.
TEST(Words, CopyWord) {
    struct Case {
        const char* src;
        int16_t result;
        const char* stored;
    } cases[] = {
        {"  ab_1.wav", 1, "AB_1"},
        {".wav", 0, "untouched"},
        {"\t\r\nQl8 btm", 1, "QL8"},
        {"   ", 0, "untouched"},
        {"\x80"
         "ab",
         0, "untouched"},
    };
    for (const Case& c : cases) {
        char dst[16] = "untouched";
        EXPECT_EQ(copy_word(dst, c.src), c.result) << c.src;
        EXPECT_STREQ(dst, c.stored) << c.src;
    }
}

// The field of 12 holds 11 characters and the NUL. Fourteen letters are cut and give 2; exactly 11
// followed by a blank fit and give 1, though the stored text is the same.
TEST(Words, CopyWordNCutsAtTheField) {
    char dst[12];
    EXPECT_EQ(copy_word_n(dst, sizeof dst, "abcdefghijklmn"), 2);
    EXPECT_STREQ(dst, "ABCDEFGHIJK");
    EXPECT_EQ(copy_word_n(dst, sizeof dst, "abcdefghijk "), 1);
    EXPECT_STREQ(dst, "ABCDEFGHIJK");
}

// Blanks are ignored even inside a word, a '.' ends it, and upper and lower case differ. Two empty
// words are not equal, so an entry with an empty name cannot be found by an empty request.
TEST(Words, CompWord) {
    struct Case {
        const char* a;
        const char* b;
        int16_t equal;
    } cases[] = {
        {"QL8_BTM", "QL8_BTM", 1},
        {"  QL8_BTM  ", "QL8_BTM", 1},
        {"QL8_B TM", "QL8_BTM", 1},
        {"QL8_BTM.WAV", "QL8_BTM", 1},
        {"qL8_btm", "QL8_BTM", 0},
        {"QL8_BT", "QL8_BTM", 0},
        {"QL8_BTMX", "QL8_BTM", 0},
        {"", "", 0},
        {".", ".", 0},
        {"A", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comp_word(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
        // The same pair the other way round: neither side may be accepted as the mere beginning of
        // the other.
        EXPECT_EQ(comp_word(c.b, c.a), c.equal) << '"' << c.b << "\" vs \"" << c.a << '"';
    }
}

TEST(SerchSnd, FindsTheFirstEntryOfTheName) {
    auto sp = make_sound({{"QL8_CON", {1}}, {"QL8_BTM", {1}}, {"QL8_BTM", {2}}});
    EXPECT_EQ(serch_snd(sp.get(), "QL8_BTM"), 1);
    EXPECT_EQ(serch_snd(sp.get(), "QL8_BTM \t"), 1);
    EXPECT_EQ(serch_snd(sp.get(), "qL8_btm"), -1);
    EXPECT_EQ(serch_snd(sp.get(), "QL8_GOL"), -1);
    // The names are still in the table, so this shows that the search goes by snd_max. A failed
    // search must then leave the whole ring silent.
    sp->snd_max = 0;
    EXPECT_EQ(serch_snd(sp.get(), "QL8_CON"), -1);
    EXPECT_EQ(sound_set(sp.get(), "QL8_CON"), 0);
    EXPECT_EQ(sound_add(sp.get(), 0, "QL8_CON"), 0);
    for (int i = 0; i < RING_BYTES; ++i) {
        ASSERT_EQ(sp->hgm_ringbuff[i], 0x80);
    }
}

// Block 63 is the ring's last and starts at 63 * 2048 = 129024. Of the 4000 samples 2048 fit
// before the end at 131072, and the other 1952 go on from ring byte 0. The bytes just before the
// clip and just behind its tail, 129023 and 1952, must stay silent.
TEST(SoundAdd, ClipWrapsAtTheRingsEnd) {
    auto sp = make_sound({{"LONG", clip_of(4000, 1)}});
    sp->blk_cont = 63;
    EXPECT_EQ(sound_add(sp.get(), 0, "LONG"), 1);
    const uint8_t* ring = sp->hgm_ringbuff.get();
    EXPECT_EQ(ring[129023], 0x80);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(ring[129024 + i], 0x80 + 1 + i % 7) << i;
    }
    for (int i = 2048; i < 4000; ++i) {
        ASSERT_EQ(ring[i - 2048], 0x80 + 1 + i % 7) << i;
    }
    EXPECT_EQ(ring[1952], 0x80);
}

// A period is 256 samples, so period 4 of block 63 starts at 129024 + 1024 = 130048, and 1024
// samples end exactly at 131072. Nothing may spill over to ring byte 0.
TEST(SoundAdd, ClipEndingAtTheRingsEndIsAddedInOnePiece) {
    auto sp = make_sound({{"TAIL", clip_of(1024, 1)}});
    sp->blk_cont = 63;
    EXPECT_EQ(sound_add(sp.get(), 4, "TAIL"), 1);
    const uint8_t* ring = sp->hgm_ringbuff.get();
    EXPECT_EQ(ring[130047], 0x80);
    EXPECT_EQ(ring[130048], 0x81);
    EXPECT_EQ(ring[131071], 0x80 + 1 + 1023 % 7);
    EXPECT_EQ(ring[0], 0x80);
}

TEST(SoundSet, StartsAnEffectOncePerBlock) {
    FakeWaveOut hw;
    auto sp = make_sound({{"QL8_BTM", {0x10}}, {"QL8_GOL", {0x01}}}, &hw);
    TraceLog log_;
    sp->trace = &log_;
    sp->blk_cont = 9;
    EXPECT_EQ(sound_set(sp.get(), "QL8_BTM"), 1);
    EXPECT_EQ(sound_set(sp.get(), "QL8_BTM"), 1);
    EXPECT_EQ(sound_set(sp.get(), "QL8_GOL"), 1);
    EXPECT_EQ(sound_set(sp.get(), "QL8_XXX"), 0);
    // The two different effects add up to 0x91. Had the second request for QL8_BTM been mixed in
    // as well, it would be 0xA1; the trace likewise has its "req" twice but its "sound" once.
    EXPECT_EQ(sp->hgm_ringbuff[SND_BLOCK * 9], 0x80 + 0x10 + 0x01);
    EXPECT_EQ(log_.events,
              " req=QL8_BTM sound=QL8_BTM req=QL8_BTM req=QL8_GOL sound=QL8_GOL req=QL8_XXX");

    // Once the block is sent the effect can start again, in the next block.
    hw.slot_done[1] = false;
    // Slot 1 is marked busy, so slot 0 alone can take a block. That sends block 9, and the next
    // request is expected at the start of block 10.
    sound_out(sp.get(), 1);
    EXPECT_EQ(hw.writes.at(0).samples[0], 0x80 + 0x11);
    sound_set(sp.get(), "QL8_BTM");
    EXPECT_EQ(sp->hgm_ringbuff[SND_BLOCK * 10], 0x80 + 0x10);
}

// Nothing is sent while the second argument of sound_out is 0, so all 40 requests meet the same
// block. The effect must be in it once, not piled up 40 times, and must still be there when sound
// comes back on.
TEST(SoundSet, WhileSoundIsOffAnEffectWaitsInItsBlockOnce) {
    FakeWaveOut hw;
    auto sp = make_sound({{"QL8_BTM", {0x10}}}, &hw);
    for (int frame = 0; frame < 40; ++frame) {
        sound_set(sp.get(), "QL8_BTM");
        sound_out(sp.get(), 0);
    }
    EXPECT_EQ(sp->hgm_ringbuff[0], 0x80 + 0x10);
    EXPECT_EQ(sound_out(sp.get(), 1), 1);
    EXPECT_EQ(hw.writes.at(0).samples[0], 0x80 + 0x10);
}

// The bank files as a tool would write them: three effects in a store of 100 bytes.
BankImage good_bank() {
    BankImage img;
    img.set_pointer(100);
    img.set_blk_cont(5);
    img.set_snd_max(3);
    // The clips cover bytes 0 to 9, 10 to 59 and 60 to 99 and fill the store without a gap, so
    // moving the last one by a single byte already takes it out of bounds.
    img.set_snd(0, 0, 10, 1, "QL8_BTM");
    img.set_snd(1, 10, 50, 2, "QL8_GOL");
    img.set_snd(2, 60, 40, 4, "KICK");
    return img;
}

class BankFiles : public WithDataFiles {
  protected:
    // Copies of what was loaded, since the record itself is shut down before load_and_play
    // returns. An index of -1 in found means that the name is not in the bank.
    struct Loaded {
        int32_t snd_max, blk_cont, pointer;
        std::vector<int> found;  // of QL8_BTM, QL8_GOL, KICK
    };

    // Loads the files and checks what every loaded bank must hold; then plays with it.
    Loaded load_and_play() {
        FakeWaveOut hw;
        auto sp = std::make_unique<SOUNDWORK>();
        sound_setup(sp.get(), &hw, files);
        EXPECT_GE(sp->snd_max, 0);
        EXPECT_LE(sp->snd_max, SND_KINDS);
        EXPECT_GE(sp->blk_cont, 0);
        EXPECT_LT(sp->blk_cont, RING_BLOCKS);
        EXPECT_GE(sp->pointer, 0);
        Loaded loaded{sp->snd_max, sp->blk_cont, sp->pointer, {}};
        for (const char* name : {"QL8_BTM", "QL8_GOL", "KICK"}) {
            loaded.found.push_back(serch_snd(sp.get(), name));
        }
        for (int i = 0; i < sp->snd_max; ++i) {
            const SNDKIND& k = sp->snd[i];
            EXPECT_NE(std::memchr(k.name, 0, sizeof k.name), nullptr);
            // A refused effect stays in the table with an empty name, so clip limits are required
            // only of entries that have one.
            if (k.name[0] != '\0') {
                EXPECT_GE(k.length, 1);
                EXPECT_LE(k.length, RING_BYTES);
                EXPECT_GE(k.offset, 0);
                // Added in 64 bits: a large offset plus a length could overflow 32 bits and pass
                // as a small or negative sum.
                EXPECT_LE(int64_t{k.offset} + k.length, sp->pointer);
            }
        }
        // Names of refused effects are asked for as well, and the last one has 12 characters, more
        // than an entry can hold with its NUL. The eight periods make up one block.
        for (const char* name : {"QL8_BTM", "QL8_GOL", "KICK", "ABCDEFGHIJKL"}) {
            sound_set(sp.get(), name);
            for (int period = 0; period < 8; ++period) {
                sound_add(sp.get(), period, name);
            }
        }
        sp->bgm_f = 1;
        open_bgm(sp.get(), "PLAY");
        // There are more turns than the ring's 64 blocks. One slot is freed each turn, the two
        // alternating, and music is added only after sound_out has returned 1.
        for (int tick = 0; tick < 70; ++tick) {
            hw.slot_done[tick % 2] = true;
            if (sound_out(sp.get(), 1) == 1) {
                sound_play_bgm(sp.get(), 1);
            }
        }
        sound_shutdown(sp.get());
        return loaded;
    }

    // store_bytes sets the length of the sample file apart from the size the image states. The
    // music uses KICK and QL8_BTM, so in some cases it asks for an effect that was refused.
    void write_bank(const BankImage& img, size_t store_bytes = 100) {
        write_file(SOUNDFILE, img.bytes);
        write_file(WAVFILE, std::vector<uint8_t>(store_bytes, 0x01));
        write_file(BGMFILE, std::string("PLAY { ( KICK @@@@ QL8_BTM @.@. ) } ]"));
    }
};

TEST_F(BankFiles, RejectsWhatCannotBePlayedSafely) {
    // Each case spoils one thing in the good image and lists what must be left of it. A bad effect
    // costs only itself: the count stays 3 and the others are still found. A bad first block
    // becomes 0, and a bad store size becomes 0, which leaves no room for any clip. With a store
    // of 59 bytes effect 1 is lost too, as it needs bytes 10 to 59, that is 60.
    struct Case {
        const char* what;
        void (*spoil)(BankImage&);
        int32_t snd_max, blk_cont, pointer;
        std::vector<int> found;
        const char* warning;
    } cases[] = {
        {"good", [](BankImage&) {}, 3, 5, 100, {0, 1, 2}, ""},
        {"33 effects",
         [](BankImage& b) { b.set_snd_max(33); },
         32,
         5,
         100,
         {0, 1, 2},
         "number of effects 33"},
        {"-1 effects",
         [](BankImage& b) { b.set_snd_max(-1); },
         0,
         5,
         100,
         {-1, -1, -1},
         "number of effects -1"},
        {"blk_cont 64",
         [](BankImage& b) { b.set_blk_cont(64); },
         3,
         0,
         100,
         {0, 1, 2},
         "first block 64"},
        {"blk_cont -1",
         [](BankImage& b) { b.set_blk_cont(-1); },
         3,
         0,
         100,
         {0, 1, 2},
         "first block -1"},
        {"store -1",
         [](BankImage& b) { b.set_pointer(-1); },
         3,
         5,
         0,
         {-1, -1, -1},
         "sample store size -1"},
        {"store over 16 MiB",
         [](BankImage& b) { b.set_pointer(SND_STORE_MAX + 1); },
         3,
         5,
         0,
         {-1, -1, -1},
         "sample store size 16777217"},
        {"store shorter than its table",
         [](BankImage& b) { b.set_pointer(59); },
         3,
         5,
         59,
         {0, -1, -1},
         "effect 1:"},
        {"clip past the store",
         [](BankImage& b) { b.set_snd(2, 61, 40, 4, "KICK"); },
         3,
         5,
         100,
         {0, 1, -1},
         "effect 2: clip of 40 bytes at 61"},
        {"negative offset",
         [](BankImage& b) { b.set_snd(1, -1, 5, 2, "QL8_GOL"); },
         3,
         5,
         100,
         {0, -1, 2},
         "effect 1:"},
        {"length 0",
         [](BankImage& b) { b.set_snd(0, 0, 0, 1, "QL8_BTM"); },
         3,
         5,
         100,
         {-1, 1, 2},
         "effect 0: length 0"},
        {"longer than the ring",
         [](BankImage& b) {
             // The store is made large enough for the clip, so that the ring's size is the one
             // limit it breaks.
             b.set_pointer(SND_STORE_MAX);
             b.set_snd(0, 0, RING_BYTES + 1, 1, "QL8_BTM");
         },
         3,
         5,
         SND_STORE_MAX,
         {-1, 1, 2},
         "effect 0: length 131073"},
        {"name without its NUL",
         [](BankImage& b) { b.set_snd(1, 10, 50, 2, "QL8_GOLXXXXX"); },
         3,
         5,
         100,
         {0, -1, 2},
         "effect 1: its name has no end"},
        {"offset and length overflowing",
         [](BankImage& b) { b.set_snd(2, 0x7FFFFFF0, 0x100, 4, "KICK"); },
         3,
         5,
         100,
         {0, 1, -1},
         "effect 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankImage img = good_bank();
        c.spoil(img);
        write_bank(img);
        ::testing::internal::CaptureStderr();
        Loaded bank = load_and_play();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bank.snd_max, c.snd_max);
        EXPECT_EQ(bank.blk_cont, c.blk_cont);
        EXPECT_EQ(bank.pointer, c.pointer);
        EXPECT_EQ(bank.found, c.found);
        // The good bank must load without a word on stderr. For the others it is enough that the
        // expected warning is among the output, as one fault can bring several.
        if (*c.warning == '\0') {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(std::string("ql8_snd.dat: ") + c.warning), std::string::npos) << err;
        }
    }
}

// Effect 1 is refused for its length of 0, yet it keeps its place and its mask. Were the gap
// closed, KICK would move to index 1 and no longer sit at the index its mask bit 4 belongs to.
TEST_F(BankFiles, KeepsTheStoredFieldsAndMaskBitsOfEveryEffect) {
    BankImage img = good_bank();
    img.set_snd(1, 10, 0, 2, "QL8_GOL");
    write_bank(img);
    FakeWaveOut hw;
    auto sp = std::make_unique<SOUNDWORK>();
    ::testing::internal::CaptureStderr();
    sound_setup(sp.get(), &hw, files);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sp->pointer, 100);
    EXPECT_EQ(sp->blk_cont, 5);
    EXPECT_EQ(sp->snd[0].length, 10);
    EXPECT_EQ(sp->snd[2].offset, 60);
    EXPECT_STREQ(sp->snd[2].name, "KICK");
    EXPECT_EQ(sp->snd[1].mask, 2);
    EXPECT_EQ(sp->snd[2].mask, 4);
    sound_shutdown(sp.get());
}

TEST_F(BankFiles, TruncatedAtAnyFieldBoundaryLoadsWhatIsThere) {
    std::vector<size_t> cuts = {0, 4, 8, 264, 268, 272, 276, 300, 302, 316, 320, 324, 328};
    for (size_t e = 0; e < 3; ++e) {
        // Cuts at the start of an entry, inside it and at its end. The cuts from 1224 on lie
        // behind the table of 32 entries (328 + 28 * 32 = 1224), so there all three effects must
        // be found.
        for (size_t at : {0, 4, 8, 12, 16, 28}) {
            cuts.push_back(328 + 28 * e + at);
        }
    }
    for (size_t at : {1224, 1528, 1532, 1535}) {
        cuts.push_back(at);
    }
    for (size_t cut : cuts) {
        SCOPED_TRACE(cut);
        BankImage img = good_bank();
        img.bytes.resize(cut);
        write_bank(img);
        ::testing::internal::CaptureStderr();
        Loaded bank = load_and_play();
        ::testing::internal::GetCapturedStderr();
        // An effect is there only when its whole entry is.
        std::vector<int> want;
        for (int i = 0; i < 3; ++i) {
            // The entries end at 356, 384 and 412. A cut at 356 therefore leaves {0, -1, -1}, and
            // one at 344, inside the first entry, leaves none.
            want.push_back(cut >= 328 + 28 * static_cast<size_t>(i) + 28 ? i : -1);
        }
        EXPECT_EQ(bank.found, want);
    }
}

// The image states 100 bytes whatever the file holds. Bytes the file lacks must read 0x80, which
// the file's own 0x01 cannot be mistaken for, and a longer file must still give the first 100 as
// they are.
TEST_F(BankFiles, ShortOrLongSampleStoreFiles) {
    for (size_t bytes : {0, 1, 99, 100, 5000}) {
        SCOPED_TRACE(bytes);
        write_bank(good_bank(), bytes);
        FakeWaveOut hw;
        auto sp = std::make_unique<SOUNDWORK>();
        sound_setup(sp.get(), &hw, files);
        for (size_t i = 0; i < 100; ++i) {
            ASSERT_EQ(sp->hgm_snddata[i], i < bytes ? 0x01 : 0x80) << i;
        }
        sound_shutdown(sp.get());
    }
}

}  // namespace
