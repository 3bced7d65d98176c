// The sound bank: the first 1,536 bytes are the record image "ql8_snd.dat", the rest the
// sample store "ql8_wav.dat". Whatever they hold, every effect of the table can be started
// and mixed, and the output runs, without reading or writing outside a buffer.
#include <memory>

#include "fuzz_support.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/output.h"
#include "sound/setup.h"

namespace {

// Output steps after the effects are started: each sends both blocks, so these go round
// the blocks that the effects were mixed into and a few more.
constexpr int OUTPUT_STEPS = 6;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t image = size < SOUND_BANK_BYTES ? size : SOUND_BANK_BYTES;
    platform::MemoryFiles files;
    files.put(SOUNDFILE, bytes_of(data, image));
    files.put(WAVFILE, bytes_of(data + image, size - image));
    files.put(BGMFILE, {});
    auto sound = std::make_unique<SOUNDWORK>();
    AlwaysDoneWave wave(true);
    sound_setup(sound.get(), &wave, files);
    for (int i = 0; i < SND_KINDS; ++i) {
        // Each effect once at the block's start and once at a later beat, which takes its
        // clip past the end of the ring for the longest clips.
        const char* name = sound->snd[i].name;
        sound_set(sound.get(), name);
        sound_add(sound.get(), 1 + i % 7, name);
    }
    for (int step = 0; step < OUTPUT_STEPS; ++step) {
        sound_out(sound.get(), 1);
    }
    sound_shutdown(sound.get());
    return 0;
}
