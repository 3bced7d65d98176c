/*
 * Carries mixed samples from the ring to the wave device and sets the sound record's start and end
 * states. Set-up silences the ring and queues both output buffers; after that sound_out refills
 * whichever buffers the device has finished, taking ring blocks in blk_cont order. With no open
 * device or with sound off, the same call counts frames instead.
 */
#include "sound/output.h"

#include <cstring>
#include <memory>

#include "sound/bank.h"
#include "sound/music.h"

void SNDCLEAR(uint8_t* dst, int32_t bytes, uint32_t fill) {
    for (int32_t i = 0; i < bytes / 4; ++i) {
        std::memcpy(dst + 4 * i, &fill, 4);
    }
}

void COPYSOUNDBLK(uint8_t* dst, uint8_t* src, int32_t bytes, uint32_t fill) {
    for (int32_t i = 0; i < bytes / 4; ++i) {
        std::memcpy(dst + 4 * i, src + 4 * i, 4);
        std::memcpy(src + 4 * i, &fill, 4);
    }
}

void ADDSOUNDBLK(uint8_t* dst, const uint8_t* src, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // The clip byte is read as signed: on a ring sample of 200, 0x64 (+100) gives 300, held at
        // 255, while 0x9C (-100) gives 100.
        int32_t v = dst[i] + static_cast<int8_t>(src[i]);
        dst[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

void sound_clear(SOUNDWORK* sp) {
    if (sp->hgm_ringbuff != nullptr) {
        SNDCLEAR(sp->hgm_ringbuff.get(), RING_BYTES, SILENCE_WORD);
    }
}

namespace {

// Without a device, or with sound off, the music clock runs from the frame count: one
// tick every eighth frame.
int16_t sound_out_silent(SOUNDWORK* sp) {
    // With dumy_s at 125 and the limit at 1,000, the eighth call returns 1. The limit is
    // subtracted, not zeroed, so a remainder would carry over.
    sp->dumy_sw += sp->dumy_s;
    if (sp->dumy_sw >= DUMY_LIMIT) {
        sp->dumy_sw -= DUMY_LIMIT;
        return 1;
    }
    return 0;
}

// Sends ring block blk_cont through output buffer slot and wipes it behind.
void send_block(SOUNDWORK* sp, int slot) {
    int32_t b = sp->blk_cont;
    // The wipe matters because mixing adds to what the ring holds: old samples would sound again
    // when blk_cont comes round 64 blocks later.
    COPYSOUNDBLK(sp->wh[slot].data, sp->hgm_ringbuff.get() + SND_BLOCK * b, SND_BLOCK,
                 SILENCE_WORD);
    sp->hw->write(slot, sp->wh[slot].data);
    sp->snd_mask[b] = 0;
    // Wraps 63 to 0; the mask works only while RING_BLOCKS is a power of two.
    sp->blk_cont = (b + 1) & (RING_BLOCKS - 1);
}

void set_start_values(SOUNDWORK* sp) {
    sp->tr_cont = 0;
    sp->onryou = 0;
    sp->bgm_f = 0;
    sp->off_s = 100;
    sp->off_sw = 0;
    sp->gameover_s = 15;
    sp->gameover_sw = 0;
    sp->snd_block = 0;
    sp->dumy_s = 125;
    sp->dumy_sw = 0;
    for (uint32_t& m : sp->snd_mask) {
        m = 0;
    }
}

// Both buffers start silent, so the device begins with 2 x 2,048 samples of silence.
void open_wave_out(SOUNDWORK* sp, platform::WaveOut* hw) {
    for (WAVEBUF& w : sp->wh) {
        std::memset(w.data, 0x80, SND_BLOCK);
    }
    sp->hw = hw;
    if (hw == nullptr || !hw->open()) {
        sp->snd_hard_f = 0;
        return;
    }
    sp->snd_hard_f = 1;
    hw->write(0, sp->wh[0].data);
    hw->write(1, sp->wh[1].data);
}

}  // namespace

int16_t sound_out(SOUNDWORK* sp, int16_t snd_f) {
    if (sp->snd_hard_f == 0 || snd_f == 0) {
        return sound_out_silent(sp);
    }
    int16_t f = 0;
    for (int slot = 0; slot < 2; ++slot) {
        if (sp->hw->done(slot)) {
            send_block(sp, slot);
            f = 1;
        }
    }
    return f;
}

void sound_setup(SOUNDWORK* sp, platform::WaveOut* hw) {
    read_snd_bank(sp);
    load_bgm(sp);
    sp->hgm_ringbuff = std::make_unique<uint8_t[]>(RING_BYTES);
    sound_clear(sp);
    set_start_values(sp);
    read_snd_store(sp);
    open_wave_out(sp, hw);
}

void sound_shutdown(SOUNDWORK* sp) {
    if (sp->snd_hard_f != 0) {
        sp->hw->reset();
        sp->hw->close();
        // With the flag down, a second shutdown skips the device and sound_out takes the silent
        // path.
        sp->snd_hard_f = 0;
    }
    sp->hgm_ringbuff.reset();
    sp->hgm_snddata.reset();
    sp->pointer = 0;
    sp->snd_max = 0;
    sp->lpgm = nullptr;
    sp->bgm.hgm_bgm.reset();
    sp->bgm.bgm_l = 0;
    sp->bgm.index = BGMINDEX{};
    sp->bgm.title_p = 0;
    sp->bgm.inst_max = 0;
}
