// The music text: any text is taken, both titles are opened and each is played, instrument by
// instrument, until the instrument comes back to a position it had before (from then on it
// repeats itself) or for 5,000 steps, with no hang and no read outside the text.
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_support.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"

namespace {

constexpr int STEP_LIMIT = 5000;

// A small bank whose names are likely words of a music text, put straight into the record.
void fill_bank(SOUNDWORK* sp) {
    static const char* const names[] = {"KICK", "SNARE", "HAT", "BASS", "A", "B"};
    const int32_t clip = 600;
    const int32_t count = static_cast<int32_t>(sizeof names / sizeof names[0]);
    sp->pointer = clip * count;
    sp->hgm_snddata = std::make_unique<uint8_t[]>(static_cast<size_t>(sp->pointer));
    for (int32_t i = 0; i < sp->pointer; ++i) {
        sp->hgm_snddata[i] = static_cast<uint8_t>(i * 37);
    }
    sp->snd_max = count;
    for (int32_t i = 0; i < count; ++i) {
        SNDKIND& k = sp->snd[i];
        k = SNDKIND{clip * i, clip, 0, 1 << i, {}};
        std::strncpy(k.name, names[i], sizeof k.name - 1);
    }
}

// One music step as sound_play_bgm makes it, beat by beat, for the instruments whose bits are
// not in again, so that each one's position can be watched after every beat. seen holds a bit
// per instrument for every position it has had; returns again with the bits of the
// instruments that came to one of them once more.
uint32_t play_step(SOUNDWORK* sp, uint16_t* seen, uint32_t again) {
    const BGMTEXT block = title_block(sp);
    for (int32_t j = 0; j < BLOCK_BEATS; ++j) {
        for (int32_t i = 0; i < sp->bgm.inst_max; ++i) {
            const uint16_t bit = static_cast<uint16_t>(1u << i);
            if ((again & bit) != 0) {
                continue;
            }
            INSTKIND& in = sp->bgm.inst[i];
            if (lchek_bang(sp, block, &in.p, in.name) == 1) {
                sound_add(sp, j, in.name);
            }
            again |= (seen[in.p] & bit) != 0 ? bit : 0u;
            seen[in.p] |= bit;
        }
    }
    return again;
}

// An instrument reads only its own lines and its next beat follows from its position alone:
// once it comes to a position it has had before, it would only repeat beats already read, so
// it stops there. The title is played until every instrument has stopped.
void play_until_periodic(SOUNDWORK* sp) {
    std::vector<uint16_t> seen(static_cast<size_t>(title_block(sp).len) + 1, 0);
    for (int32_t i = 0; i < sp->bgm.inst_max; ++i) {
        seen[sp->bgm.inst[i].p] |= static_cast<uint16_t>(1u << i);
    }
    const uint32_t all = (1u << sp->bgm.inst_max) - 1;
    uint32_t again = 0;
    for (int step = 0; step < STEP_LIMIT && again != all; ++step) {
        if (sound_out(sp, 1) != 0) {
            again = play_step(sp, seen.data(), again);
        }
    }
    // And one step through the game's own music step.
    if (sound_out(sp, 1) != 0) {
        sound_play_bgm(sp, 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No data files: the bank goes straight into the record.
    platform::MemoryFiles no_files;
    auto sound = std::make_unique<SOUNDWORK>();
    AlwaysDoneWave wave(true);
    sound_setup(sound.get(), &wave, no_files);
    fill_bank(sound.get());
    take_bgm_text(sound.get(), data, size);
    for (const char* title : {"OPENING", "PLAY"}) {
        sound->bgm_f = 1;
        sound->onryou = 0;
        open_bgm(sound.get(), title);
        play_until_periodic(sound.get());
    }
    sound_shutdown(sound.get());
    return 0;
}
