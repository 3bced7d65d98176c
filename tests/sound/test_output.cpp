/*
 * Runs the sound output layer against a fake wave device that records each block it is given.
 * Blocks hold unsigned 8-bit samples with 0x80 as silence, and sound_out moves the block at
 * blk_cont from the ring to a device slot that is done, then steps blk_cont on. Its result of 1 is
 * the tick on which the music player may advance, so ticks are checked as closely as bytes. The
 * setup tests go through sound_setup, use and sound_shutdown in that order, with the data files
 * written first or left out.
 */
#include <cstring>
#include <vector>

#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"
#include "sound_test_util.h"

namespace {

// Samples are unsigned, so silence is the midpoint 0x80 and not zero. An n of 0 counts as silent.
bool block_is_silent(const uint8_t* p, int n) {
    for (int i = 0; i < n; ++i) {
        if (p[i] != 0x80) {
            return false;
        }
    }
    return true;
}

// The pointer leads into the buffer that sp owns. Nothing here checks b, so keep it below
// RING_BLOCKS.
uint8_t* ring_block(SOUNDWORK* sp, int b) {
    return sp->hgm_ringbuff.get() + SND_BLOCK * b;
}

// The clip byte counts as signed and the ring byte as unsigned: 0xA0 + 0x90 is 160 - 112 = 48, or
// 0x30. A sum outside 0..255 stops at the end it passes, so 0xF0 + 0x20 = 272 gives 0xFF.
TEST(AddSoundBlk, AddsSignedOffsetsAndHoldsAtTheEnds) {
    struct Case {
        uint8_t ring, clip, want;
    } cases[] = {
        {0xA0, 0x90, 0x30},  // 0x90 is -112
        {0x80, 0x00, 0x80},  // silence adds nothing
        {0x80, 0x7F, 0xFF}, {0x80, 0x81, 0x01},
        {0x00, 0x80, 0x00}, {0xF0, 0x20, 0xFF},  // would fold over to 0x10
        {0x10, 0xE0, 0x00},                      // would fold over to 0xF0
        {0xFF, 0x7F, 0xFF}, {0x01, 0xFF, 0x00},
    };
    for (const Case& c : cases) {
        // The 0x55 on either side shows up a write outside the single byte asked for.
        uint8_t dst[3] = {0x55, c.ring, 0x55};
        ADDSOUNDBLK(dst + 1, &c.clip, 1);
        EXPECT_EQ(dst[1], c.want) << std::hex << int(c.ring) << " + " << int(c.clip);
        EXPECT_EQ(dst[0], 0x55);
        EXPECT_EQ(dst[2], 0x55);
    }
}

TEST(SoundOut, SendsTheRingBlockUnchangedAndWipesIt) {
    for (int b : {0, 5, 63}) {
        FakeWaveOut hw;
        auto sp = make_sound({}, &hw);
        sp->blk_cont = b;
        sp->snd_mask[b] = 0x5;
        // Both extremes and both sides of the midpoint, so a changed sign or scale on the way out
        // would show.
        const uint8_t pattern[4] = {0x00, 0x7F, 0x80, 0xFF};
        for (int i = 0; i < SND_BLOCK; ++i) {
            ring_block(sp.get(), b)[i] = pattern[i % 4];
        }
        // With slot 1 still busy only one block can go out, which lets the single step of blk_cont
        // be seen.
        hw.slot_done[1] = false;

        EXPECT_EQ(sound_out(sp.get(), 1), 1);

        ASSERT_EQ(hw.writes.size(), 1u) << "block " << b;
        EXPECT_EQ(hw.writes[0].slot, 0);
        for (int i = 0; i < SND_BLOCK; ++i) {
            ASSERT_EQ(hw.writes[0].samples[i], pattern[i % 4]) << "byte " << i;
        }
        // The ring comes round to this block again and mixing adds to what it holds, so without
        // the wipe the old sound would play a second time.
        EXPECT_TRUE(block_is_silent(ring_block(sp.get(), b), SND_BLOCK));
        EXPECT_EQ(sp->snd_mask[b], 0u);
        EXPECT_EQ(sp->blk_cont, (b + 1) % RING_BLOCKS);
    }
}

TEST(SoundOut, BothBuffersDoneSendTwoBlocksInOneTick) {
    for (int b : {10, 63}) {
        FakeWaveOut hw;
        auto sp = make_sound({}, &hw);
        sp->blk_cont = b;
        int next = (b + 1) % RING_BLOCKS;
        ring_block(sp.get(), b)[0] = 0x11;
        ring_block(sp.get(), next)[0] = 0x22;

        // Two blocks leave in this call, yet the result is 1: ticks count calls, not blocks.
        EXPECT_EQ(sound_out(sp.get(), 1), 1);

        ASSERT_EQ(hw.writes.size(), 2u);
        EXPECT_EQ(hw.writes[0].slot, 0);
        EXPECT_EQ(hw.writes[0].samples[0], 0x11);
        EXPECT_EQ(hw.writes[1].slot, 1);
        EXPECT_EQ(hw.writes[1].samples[0], 0x22);
        EXPECT_EQ(sp->blk_cont, (b + 2) % RING_BLOCKS);
        // Nothing is done until the device finishes a buffer again.
        EXPECT_EQ(sound_out(sp.get(), 1), 0);
        EXPECT_EQ(hw.writes.size(), 2u);
    }
}

// A zero in either snd_hard_f or snd_f is enough to take the silent path. The ring, its mask and
// blk_cont must come through 24 frames as they were.
TEST(SoundOut, SilentPathTicksEveryEighthFrameAndLeavesTheRingAlone) {
    struct Case {
        int32_t snd_hard_f;
        int16_t snd_f;
    } cases[] = {{0, 1}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        FakeWaveOut hw;
        auto sp = make_sound({}, &hw);
        sp->snd_hard_f = c.snd_hard_f;
        sp->blk_cont = 7;
        sp->snd_mask[7] = 0x3;
        ring_block(sp.get(), 7)[3] = 0x99;
        std::vector<int> ticks;
        for (int frame = 1; frame <= 24; ++frame) {
            if (sound_out(sp.get(), c.snd_f) == 1) {
                ticks.push_back(frame);
            }
        }
        EXPECT_EQ(ticks, (std::vector<int>{8, 16, 24}));
        EXPECT_TRUE(hw.writes.empty());
        EXPECT_EQ(sp->blk_cont, 7);
        EXPECT_EQ(sp->snd_mask[7], 0x3u);
        EXPECT_EQ(ring_block(sp.get(), 7)[3], 0x99);
    }
}

TEST(SoundOut, SoundOffHoldsTheRingAndBothBlocksFollowWhenBackOn) {
    FakeWaveOut hw;
    auto sp = make_sound({}, &hw);
    ring_block(sp.get(), 0)[0] = 0x01;
    ring_block(sp.get(), 1)[0] = 0x02;
    // Twenty silent frames include the ticks at 8 and 16, and neither uses up a block, so blocks 0
    // and 1 are still the next to go.
    for (int frame = 0; frame < 20; ++frame) {
        sound_out(sp.get(), 0);
    }
    EXPECT_TRUE(hw.writes.empty());
    EXPECT_EQ(sound_out(sp.get(), 1), 1);
    ASSERT_EQ(hw.writes.size(), 2u);
    EXPECT_EQ(hw.writes[0].samples[0], 0x01);
    EXPECT_EQ(hw.writes[1].samples[0], 0x02);
}

class SoundSetup : public WithDataFiles {
  protected:
    void write_data_files() {
        BankImage img;
        // Every byte that is not one of the used fields holds junk.
        std::memset(img.bytes.data(), 0xA5, img.bytes.size());
        // The setters come after the junk fill, which would otherwise overwrite them. The 6 is the
        // size of the sample store: 4 bytes for the first clip and 2 for the second.
        img.set_pointer(6);
        img.set_blk_cont(17);
        img.set_snd_max(2);
        img.set_snd(0, 0, 4, 1, "QL8_BTM");
        img.set_snd(1, 4, 2, 2, "KICK");
        write_file(SOUNDFILE, img.bytes);
        write_file(WAVFILE, std::vector<uint8_t>{1, 2, 3, 4, 5});  // one byte short
        write_file(BGMFILE, std::string("PLAY { KICK @ } ]"));
    }
};

TEST_F(SoundSetup, OpensTheDeviceWithTwoSilentBlocksAndSetsTheStartValues) {
    write_data_files();
    FakeWaveOut hw;
    auto sp = std::make_unique<SOUNDWORK>();
    sound_setup(sp.get(), &hw, files);

    EXPECT_EQ(sp->snd_hard_f, 1);
    ASSERT_EQ(hw.writes.size(), 2u);
    EXPECT_EQ(hw.writes[0].slot, 0);
    EXPECT_EQ(hw.writes[1].slot, 1);
    for (const FakeWaveOut::Write& w : hw.writes) {
        EXPECT_TRUE(block_is_silent(w.samples.data(), SND_BLOCK));
    }
    // The two opening blocks are not taken from the ring, so blk_cont still has the value stored
    // in the bank.
    EXPECT_EQ(sp->blk_cont, 17);
    EXPECT_EQ(sp->snd_max, 2);
    EXPECT_EQ(sp->onryou, 0);
    EXPECT_EQ(sp->bgm_f, 0);
    EXPECT_EQ(sp->off_s, 100);
    EXPECT_EQ(sp->off_sw, 0);
    EXPECT_EQ(sp->gameover_s, 15);
    EXPECT_EQ(sp->dumy_s, 125);
    EXPECT_EQ(sp->dumy_sw, 0);
    EXPECT_EQ(sp->bgm.inst_max, 0);
    EXPECT_EQ(sp->bgm.title_p, 0);
    for (uint32_t m : sp->snd_mask) {
        EXPECT_EQ(m, 0u);
    }
    EXPECT_TRUE(block_is_silent(sp->hgm_ringbuff.get(), RING_BYTES));
    // The wave file gives five of the six bytes the bank asks for, and the last one is filled with
    // silence.
    const uint8_t store[6] = {1, 2, 3, 4, 5, 0x80};
    EXPECT_EQ(std::memcmp(sp->hgm_snddata.get(), store, 6), 0);
    // This 17 is the length of the music text, not the bank's blk_cont.
    EXPECT_EQ(sp->bgm.bgm_l, 17);

    sound_shutdown(sp.get());
    EXPECT_EQ(hw.resets, 1);
    EXPECT_EQ(hw.closes, 1);
    EXPECT_EQ(sp->hgm_ringbuff, nullptr);
    EXPECT_EQ(sp->hgm_snddata, nullptr);
    EXPECT_EQ(sp->bgm.hgm_bgm, nullptr);
}

TEST_F(SoundSetup, WithoutADeviceTheGameRunsOnTheSilentPath) {
    write_data_files();
    // The first pass hands over no device, the second one that fails to open.
    for (bool have_device : {false, true}) {
        FakeWaveOut hw;
        hw.open_ok = false;
        auto sp = std::make_unique<SOUNDWORK>();
        sound_setup(sp.get(), have_device ? &hw : nullptr, files);
        EXPECT_EQ(sp->snd_hard_f, 0);
        EXPECT_TRUE(hw.writes.empty());
        EXPECT_EQ(sound_set(sp.get(), "QL8_BTM"), 1);
        // The silent path ticks on the eighth frame, so the first one gives 0.
        EXPECT_EQ(sound_out(sp.get(), 1), 0);
        sound_shutdown(sp.get());
        EXPECT_EQ(hw.resets + hw.closes, 0);
    }
}

TEST_F(SoundSetup, MissingFilesLeaveAnEmptyBankAndNoMusic) {
    FakeWaveOut hw;
    auto sp = std::make_unique<SOUNDWORK>();
    sound_setup(sp.get(), &hw, files);
    EXPECT_EQ(sp->snd_hard_f, 1);
    EXPECT_EQ(sp->snd_max, 0);
    EXPECT_EQ(sp->pointer, 0);
    EXPECT_EQ(sp->bgm.bgm_l, 0);
    sp->bgm_f = 1;
    open_bgm(sp.get(), "PLAY");
    EXPECT_EQ(sound_set(sp.get(), "QL8_BTM"), 0);
    for (int tick = 0; tick < 4; ++tick) {
        // The fake does not finish a buffer by itself. Marking slot 0 done lets sound_out tick, so
        // the player is run with no music loaded.
        hw.slot_done[0] = true;
        if (sound_out(sp.get(), 1) == 1) {
            sound_play_bgm(sp.get(), 1);
        }
    }
    EXPECT_EQ(sp->bgm.inst_max, 0);
    sound_shutdown(sp.get());
}

}  // namespace
