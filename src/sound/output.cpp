#include "sound/output.h"

#include <cstring>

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
    COPYSOUNDBLK(sp->wh[slot].data, sp->hgm_ringbuff.get() + SND_BLOCK * b, SND_BLOCK,
                 SILENCE_WORD);
    sp->hw->write(slot, sp->wh[slot].data);
    sp->snd_mask[b] = 0;
    sp->blk_cont = (b + 1) & (RING_BLOCKS - 1);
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
