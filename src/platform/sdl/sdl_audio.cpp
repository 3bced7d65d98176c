#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_measure.h"

namespace {

constexpr int WAVE_RATE = 11025;
constexpr uint16_t WAVE_SAMPLES = 512;
constexpr uint8_t SILENCE = 0x80;

// Keeps standard error shut while the audio library looks for a device: without one, ALSA
// and its plug-ins print their own lines there, and the program says it in one line.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }

  private:
    int saved_ = -1;
};

// Opens the default output device with the audio library quiet; 0 when there is none.
uint32_t open_sdl_device(const SDL_AudioSpec& want, SDL_AudioSpec* have) {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return 0;
    }
    // No changes allowed: SDL converts to whatever the hardware takes.
    const uint32_t dev = SDL_OpenAudioDevice(nullptr, 0, &want, have, 0);
    if (dev == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return dev;
}

}  // namespace

SdlWaveOut::~SdlWaveOut() {
    close_device();
}

bool SdlWaveOut::open_device() {
    if (dev_ != 0) {
        return true;
    }
    SDL_AudioSpec want{};
    want.freq = WAVE_RATE;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = WAVE_SAMPLES;
    want.callback = &SdlWaveOut::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    dev_ = open_sdl_device(want, &have);
    if (dev_ == 0) {
        std::fputs("no sound device: sound off\n", stderr);
        return false;
    }
    if (have.samples > WAVE_SAMPLES) {
        std::fprintf(stderr, "wave output: the device takes %u samples at a time, more than %u\n",
                     static_cast<unsigned>(have.samples), static_cast<unsigned>(WAVE_SAMPLES));
    }
    cur_ = -1;
    pos_ = 0;
    handed_ = -1;
    done_[0] = true;
    done_[1] = true;
    started_ = false;
    SDL_PauseAudioDevice(dev_, 0);
    return true;
}

void SdlWaveOut::write(int slot, const uint8_t* samples) {
    std::memcpy(data_[slot], samples, BLOCK_BYTES);
    order_[slot].store(++writes_, std::memory_order_relaxed);
    started_.store(true, std::memory_order_relaxed);
    done_[slot].store(false, std::memory_order_release);
}

bool SdlWaveOut::done(int slot) {
    return done_[slot].load(std::memory_order_acquire);
}

void SdlWaveOut::reset() {
    if (dev_ == 0) {
        return;
    }
    SDL_PauseAudioDevice(dev_, 1);
    SDL_LockAudioDevice(dev_);
    cur_ = -1;
    pos_ = 0;
    handed_ = -1;
    started_ = false;
    done_[0].store(true, std::memory_order_release);
    done_[1].store(true, std::memory_order_release);
    SDL_UnlockAudioDevice(dev_);
}

void SdlWaveOut::close_device() {
    if (dev_ == 0) {
        return;
    }
    SDL_CloseAudioDevice(dev_);
    dev_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlWaveOut::callback(void* self, uint8_t* stream, int len) {
    static_cast<SdlWaveOut*>(self)->play(stream, len);
}

// The queued slot written first, or -1 when none is queued.
int SdlWaveOut::next_slot() const {
    int best = -1;
    for (int s = 0; s < 2; ++s) {
        if (s != handed_ && !done_[s].load(std::memory_order_acquire) &&
            (best < 0 || order_[s].load(std::memory_order_relaxed) <
                             order_[best].load(std::memory_order_relaxed))) {
            best = s;
        }
    }
    return best;
}

// Runs on SDL's audio thread. While two slots are queued it moves from one to the other
// within the same run, so the blocks follow each other without a gap. A block whose end
// went out in one run is done at the start of the next, when SDL asks for more because the
// device has played the last run: so the game never has more than its two blocks waiting
// to be heard, and what it changes is heard within them.
void SdlWaveOut::play(uint8_t* stream, int len) {
    if (handed_ >= 0) {
        done_[handed_].store(true, std::memory_order_release);
        handed_ = -1;
    }
    int i = 0;
    while (i < len) {
        if (cur_ < 0) {
            cur_ = next_slot();
        }
        if (cur_ < 0) {
            std::memset(stream + i, SILENCE, static_cast<size_t>(len - i));
            if (started_.load(std::memory_order_relaxed)) {
                underruns_.fetch_add(1, std::memory_order_relaxed);
            }
#ifdef HG_MEASURE_TICKS
            if (sounding_) {
                sounding_ = false;
                sdl_measure::log_audio("silence", i, WAVE_RATE);
            }
#endif
            return;
        }
#ifdef HG_MEASURE_TICKS
        if (!sounding_) {
            sounding_ = true;
            sdl_measure::log_audio("sound", i, WAVE_RATE);
        }
#endif
        int n = len - i < BLOCK_BYTES - pos_ ? len - i : BLOCK_BYTES - pos_;
        std::memcpy(stream + i, data_[cur_] + pos_, static_cast<size_t>(n));
        i += n;
        pos_ += n;
        if (pos_ == BLOCK_BYTES) {
            handed_ = cur_;
            cur_ = -1;
            pos_ = 0;
        }
    }
}

std::unique_ptr<platform::WaveOut> make_sdl_wave_out() {
    return std::make_unique<SdlWaveOut>();
}
