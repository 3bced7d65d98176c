/*
 * Plays blocks of sound through waveOut from two fixed buffers, slots 0 and 1. Opening the device
 * prepares both headers; write copies a block into its slot and queues it, and the device's own
 * thread reports the block's end through on_done. The flags in done_ are shared by the two threads
 * and therefore atomic, so done() needs no call to the device. The object's address is the
 * callback's data, so the object must stay where it is until close_device, which the destructor
 * calls too.
 */
#include "platform/win32/win32_wave.h"

#include <atomic>
#include <cstring>

#include "platform/log.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

#include <mmsystem.h>

namespace {

constexpr DWORD WAVE_RATE = 11025;
// The middle of the unsigned 8-bit range; a buffer of zeros would hold the lowest level instead.
constexpr uint8_t SILENCE = 0x80;

class Win32WaveOut final : public platform::WaveOut {
  public:
    Win32WaveOut() = default;
    Win32WaveOut(const Win32WaveOut&) = delete;
    Win32WaveOut& operator=(const Win32WaveOut&) = delete;
    ~Win32WaveOut() override { close_device(); }

    bool open_device() override {
        if (device_ != nullptr) {
            return true;
        }
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = WAVE_RATE;
        // Rate times block align, 11025 x 1: a block of 2,048 bytes lasts about 186 ms.
        format.nAvgBytesPerSec = WAVE_RATE;
        format.nBlockAlign = 1;
        format.wBitsPerSample = 8;
        const MMRESULT r =
            waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&on_done),
                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
        if (r != MMSYSERR_NOERROR) {
            device_ = nullptr;
            platform::log_line("no sound device: sound off");
            return false;
        }
        for (int slot = 0; slot < 2; ++slot) {
            std::memset(data_[slot], SILENCE, BLOCK_BYTES);
            header_[slot] = {};
            header_[slot].lpData = reinterpret_cast<LPSTR>(data_[slot]);
            header_[slot].dwBufferLength = BLOCK_BYTES;
            // on_done finds the slot again from this number.
            header_[slot].dwUser = static_cast<DWORD_PTR>(slot);
            waveOutPrepareHeader(device_, &header_[slot], sizeof header_[slot]);
            done_[slot].store(true);
        }
        return true;
    }

    void write(int slot, const uint8_t* samples) override {
        if (device_ == nullptr || slot < 0 || slot > 1) {
            return;
        }
        // The device plays from this buffer, so a slot is to be written only after done() has
        // reported it.
        std::memcpy(data_[slot], samples, BLOCK_BYTES);
        // Cleared before queuing, since WOM_DONE may come on the other thread before waveOutWrite
        // returns; cleared afterwards, it could wipe out that answer and leave the slot busy for
        // good.
        done_[slot].store(false, std::memory_order_release);
        if (waveOutWrite(device_, &header_[slot], sizeof header_[slot]) != MMSYSERR_NOERROR) {
            // A refused block gets no WOM_DONE, so the slot is given back here.
            done_[slot].store(true, std::memory_order_release);
        }
    }

    bool done(int slot) override {
        return slot < 0 || slot > 1 || done_[slot].load(std::memory_order_acquire);
    }

    // waveOutReset hands every queued header back with its WOM_DONE.
    void reset() override {
        if (device_ != nullptr) {
            waveOutReset(device_);
        }
        done_[0].store(true);
        done_[1].store(true);
    }

    void close_device() override {
        if (device_ == nullptr) {
            return;
        }
        // Headers still queued can be neither unprepared nor left behind by waveOutClose, so the
        // reset comes first.
        waveOutReset(device_);
        for (WAVEHDR& h : header_) {
            waveOutUnprepareHeader(device_, &h, sizeof h);
        }
        waveOutClose(device_);
        device_ = nullptr;
    }

  private:
    // On the device's thread: only the done flag is set, as the callback may call no other
    // wave function.
    static void CALLBACK on_done(HWAVEOUT, UINT msg, DWORD_PTR self, DWORD_PTR param, DWORD_PTR) {
        if (msg != WOM_DONE || self == 0 || param == 0) {
            return;
        }
        const auto* h = reinterpret_cast<const WAVEHDR*>(param);
        const auto slot = static_cast<int>(h->dwUser);
        if (slot == 0 || slot == 1) {
            reinterpret_cast<Win32WaveOut*>(self)->done_[slot].store(true,
                                                                     std::memory_order_release);
        }
    }

    HWAVEOUT device_ = nullptr;
    uint8_t data_[2][BLOCK_BYTES] = {};
    WAVEHDR header_[2] = {};
    std::atomic<bool> done_[2] = {true, true};
};

}  // namespace

std::unique_ptr<platform::WaveOut> make_win32_wave_out() {
    return std::make_unique<Win32WaveOut>();
}
