// Shared pieces of the sound tests: a wave device whose done flags the test sets, a sound
// record built in memory, and data files in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/memory_files.h"
#include "platform/platform.h"
#include "sound/music.h"
#include "sound/soundwork.h"

// A wave device that plays nothing: the test says when a slot is done.
class FakeWaveOut : public platform::WaveOut {
  public:
    struct Write {
        int slot;
        std::array<uint8_t, SND_BLOCK> samples;
    };

    bool open_ok = true;
    bool slot_done[2] = {true, true};
    std::vector<Write> writes;
    int opens = 0, resets = 0, closes = 0;

    bool open_device() override {
        ++opens;
        return open_ok;
    }
    void write(int slot, const uint8_t* samples) override {
        Write w{slot, {}};
        std::memcpy(w.samples.data(), samples, SND_BLOCK);
        writes.push_back(w);
        slot_done[slot] = false;
    }
    bool done(int slot) override { return slot_done[slot]; }
    void reset() override {
        ++resets;
        slot_done[0] = slot_done[1] = true;
    }
    void close_device() override { ++closes; }
};

// One clip of the bank built in memory.
struct TestClip {
    const char* name;
    std::vector<uint8_t> samples;
};

// A sound record as the set-up leaves it, with the clips one after another in the store
// (effect n has mask bit n) and the device open on hw when it is given.
inline std::unique_ptr<SOUNDWORK> make_sound(const std::vector<TestClip>& clips,
                                             FakeWaveOut* hw = nullptr) {
    auto sp = std::make_unique<SOUNDWORK>();
    sp->hgm_ringbuff = std::make_unique<uint8_t[]>(RING_BYTES);
    std::memset(sp->hgm_ringbuff.get(), 0x80, RING_BYTES);
    size_t total = 0;
    for (const TestClip& c : clips) {
        total += c.samples.size();
    }
    sp->hgm_snddata = std::make_unique<uint8_t[]>(total);
    sp->pointer = static_cast<int32_t>(total);
    int32_t offset = 0;
    for (size_t i = 0; i < clips.size(); ++i) {
        SNDKIND& k = sp->snd[i];
        k.offset = offset;
        k.length = static_cast<int32_t>(clips[i].samples.size());
        k.mask = 1 << i;
        std::strncpy(k.name, clips[i].name, sizeof k.name - 1);
        std::memcpy(sp->hgm_snddata.get() + offset, clips[i].samples.data(), k.length);
        offset += k.length;
    }
    sp->snd_max = static_cast<int32_t>(clips.size());
    sp->dumy_s = 125;
    if (hw != nullptr) {
        sp->hw = hw;
        sp->snd_hard_f = 1;
    }
    return sp;
}

// A sound bank record image, written field by field as the bank file holds it.
struct BankImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(SOUND_BANK_BYTES, 0);

    void put32(size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        }
    }
    void set_pointer(int32_t v) { put32(264, v); }
    void set_blk_cont(int32_t v) { put32(268, v); }
    void set_snd_max(int32_t v) { put32(320, v); }
    // Up to 12 name bytes as given: a name of 12 characters has no NUL.
    void set_snd(int i, int32_t offset, int32_t length, int32_t mask, const std::string& name) {
        size_t e = 328 + 28 * static_cast<size_t>(i);
        put32(e, offset);
        put32(e + 4, length);
        put32(e + 12, mask);
        std::memset(&bytes[e + 16], 0, 12);
        std::memcpy(&bytes[e + 16], name.data(), name.size() < 12 ? name.size() : 12);
    }
};

// Takes text as the music text, as the loader takes the music file.
inline void set_music_text(SOUNDWORK* sp, const std::string& text) {
    take_bgm_text(sp, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Gives each test data files of its own, in memory: the loaders read them through the file
// service.
class WithDataFiles : public ::testing::Test {
  protected:
    void write_file(const char* name, const std::vector<uint8_t>& bytes) { files.put(name, bytes); }
    void write_file(const char* name, const std::string& text) {
        write_file(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // The music loader on the file as the set-up reads it.
    void load_music(SOUNDWORK* sp) {
        std::vector<uint8_t> bytes;
        load_bgm(sp, platform::read_whole_data_file(files, BGMFILE, BGMFILE_CAP, &bytes) ? &bytes
                                                                                         : nullptr);
    }

    platform::MemoryFiles files;
};
