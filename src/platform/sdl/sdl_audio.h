// The wave output on an SDL2 audio device: 8-bit unsigned mono at 11,025 Hz, two slots of
// 2,048 samples that SDL's callback plays in the order written, each with a done flag the
// game polls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/platform.h"

class SdlWaveOut final : public platform::WaveOut {
  public:
    SdlWaveOut() = default;
    SdlWaveOut(const SdlWaveOut&) = delete;
    SdlWaveOut& operator=(const SdlWaveOut&) = delete;
    ~SdlWaveOut() override;

    bool open_device() override;
    void write(int slot, const uint8_t* samples) override;
    bool done(int slot) override;
    void reset() override;
    void close_device() override;

    // Callback runs that found no block ready and played silence, counted from the first
    // block written after open or reset: the gaps a listener hears. For measuring tools.
    uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }

  private:
    static void callback(void* self, uint8_t* stream, int len);
    void play(uint8_t* stream, int len);
    int next_slot() const;

    uint32_t dev_ = 0;  // the SDL audio device, 0 while closed
    uint8_t data_[2][BLOCK_BYTES] = {};
    // A slot belongs to the callback from write until its done flag is set again.
    std::atomic<bool> done_[2] = {true, true};
    std::atomic<uint64_t> order_[2] = {0, 0};  // when each slot was written
    uint64_t writes_ = 0;
    std::atomic<bool> started_{false};
    std::atomic<uint64_t> underruns_{0};
    // The callback's place: the slot it is playing (-1 for none) and the next byte of it;
    // the slot whose end went to the device in the last run, done at the next.
    int cur_ = -1;
    int pos_ = 0;
    int handed_ = -1;
#ifdef HG_MEASURE_TICKS
    bool sounding_ = false;  // the last callback run played a block
#endif
};

std::unique_ptr<platform::WaveOut> make_sdl_wave_out();
