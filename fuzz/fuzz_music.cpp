// The music text: any text is loaded, both titles are opened and played for ten thousand
// steps in all, with no hang and no read outside the text.
#include <cstring>
#include <memory>

#include "base/le_bytes.h"
#include "fuzz_support.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"

namespace {

// A small bank whose names are likely words of a music text.
void put_bank(platform::MemoryFiles* files) {
    static const char* const names[] = {"KICK", "SNARE", "HAT", "BASS", "A", "B"};
    uint8_t record[SOUND_BANK_BYTES] = {};
    const int32_t clip = 600;
    const int count = static_cast<int>(sizeof names / sizeof names[0]);
    write_le32(record + 264, static_cast<uint32_t>(clip * count));
    write_le32(record + 320, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        uint8_t* e = record + 328 + 28 * i;
        write_le32(e + 0, static_cast<uint32_t>(clip * i));
        write_le32(e + 4, static_cast<uint32_t>(clip));
        write_le32(e + 12, static_cast<uint32_t>(1 << i));
        std::memcpy(e + 16, names[i], std::strlen(names[i]));
    }
    files->put(SOUNDFILE, bytes_of(record, sizeof record));
    uint8_t store[600 * 6];
    for (size_t i = 0; i < sizeof store; ++i) {
        store[i] = static_cast<uint8_t>(i * 37);
    }
    files->put(WAVFILE, bytes_of(store, sizeof store));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::MemoryFiles files;
    static const bool bank_put = (put_bank(&files), true);
    (void)bank_put;
    files.put(BGMFILE, bytes_of(data, size));
    auto sound = std::make_unique<SOUNDWORK>();
    AlwaysDoneWave wave(true);
    sound_setup(sound.get(), &wave, files);
    for (const char* title : {"OPENING", "PLAY"}) {
        sound->bgm_f = 1;
        sound->onryou = 0;
        open_bgm(sound.get(), title);
        for (int step = 0; step < 5000; ++step) {
            if (sound_out(sound.get(), 1) != 0) {
                sound_play_bgm(sound.get(), 1);
            }
        }
    }
    sound_shutdown(sound.get());
    return 0;
}
