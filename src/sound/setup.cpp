/*
 * Brings the sound record up from its data files and takes it down again. One byte buffer serves
 * the three files in turn, so what a loader is handed holds only until the next file is read. The
 * device is opened last, once ring and start values are ready, and closed before the memory is
 * freed.
 */
#include "sound/setup.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"

namespace {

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
    // After a failure hw may be null; snd_hard_f = 0 keeps sound_out and sound_shutdown from using
    // it.
    if (hw == nullptr || !hw->open_device()) {
        sp->snd_hard_f = 0;
        return;
    }
    sp->snd_hard_f = 1;
    hw->write(0, sp->wh[0].data);
    hw->write(1, sp->wh[1].data);
}

// A data file's bytes, or null when it cannot be had; the file service has said why.
const std::vector<uint8_t>* data_file(platform::Files& files, const char* name, size_t cap,
                                      std::vector<uint8_t>* bytes) {
    return platform::read_whole_data_file(files, name, cap, bytes) ? bytes : nullptr;
}

}  // namespace

void sound_setup(SOUNDWORK* sp, platform::WaveOut* hw, platform::Files& files) {
    std::vector<uint8_t> bytes;
    read_snd_bank(sp, data_file(files, SOUNDFILE, SOUNDFILE_CAP, &bytes));
    load_bgm(sp, data_file(files, BGMFILE, BGMFILE_CAP, &bytes));
    sp->hgm_ringbuff = std::make_unique<uint8_t[]>(RING_BYTES);
    // The new ring holds zeros, the lowest sample value and not silence; sound_clear does nothing
    // without a ring, so it must follow the allocation.
    sound_clear(sp);
    set_start_values(sp);
    read_snd_store(sp, data_file(files, WAVFILE, WAVFILE_CAP, &bytes));
    open_wave_out(sp, hw);
}

void sound_shutdown(SOUNDWORK* sp) {
    if (sp->snd_hard_f != 0) {
        sp->hw->reset();
        sp->hw->close_device();
        sp->snd_hard_f = 0;
    }
    sp->hgm_ringbuff.reset();
    sp->hgm_snddata.reset();
    sp->pointer = 0;
    sp->snd_max = 0;
    sp->lpgm = nullptr;
    sp->bgm.hgm_bgm.reset();
    sp->bgm.bgm_l = 0;
    // The index's row pointers point into its own block, so the whole index is replaced and none
    // is left dangling.
    sp->bgm.index = BGMINDEX{};
    sp->bgm.title_p = 0;
    sp->bgm.inst_max = 0;
}
