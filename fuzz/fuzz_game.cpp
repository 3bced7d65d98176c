// The whole game on the headless backend, driven by a key timeline made of the input, with
// the real data files in memory. Whatever keys come when, the game
// runs its frames and ends without reading or writing outside a buffer.
//
// Input: one byte of platform choices, one of the settings file, then byte pairs: the
// first names the ticks until the next key line (low four bits) and E, M, D, F1 (high
// four bits); the second S, SPACE, UP, DOWN, Q, N, Y and ESC. ESC is only taken once the
// title screen has been reachable for a while, so that most inputs play.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "shell/config.h"
#include "shell/game.h"

namespace {

namespace vk = platform::vk;

// The opening runs 185 frames; ESC before the title screen would end most runs early.
constexpr int64_t ESC_FROM_TICK = 150;
// At most this many ticks of two frames each, so that a run stays short.
constexpr int64_t MAX_TICKS = 1000;
// Ticks run after the last key line, so that its keys take effect.
constexpr int64_t TAIL_TICKS = 4;

constexpr uint8_t first_keys[4] = {'E', 'M', 'D', vk::F1};
constexpr uint8_t second_keys[8] = {'S', vk::SPACE, vk::UP, vk::DOWN, 'Q', 'N', 'Y', vk::ESCAPE};
constexpr uint32_t tick_ms_choice[4] = {24, 10, 50, 100};

// The real data files, read once.
platform::MemoryFiles& data_files() {
    static platform::MemoryFiles files;
    static bool done = false;
    if (!done) {
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            files.put(f, read_disk_file(std::filesystem::path(HG_DATA_DIR) / f));
        }
        done = true;
    }
    return files;
}

platform::HeadlessOptions platform_choices(uint8_t b) {
    platform::HeadlessOptions o;
    o.no_audio_device = (b & 1) != 0;
    o.no_fullscreen = (b & 2) != 0;
    for (int32_t row = 2; row <= 3; ++row) {
        if ((b & (4 << (row - 2))) != 0) {
            o.refuse_rows.insert(row);
        }
    }
    o.about_ticks = (b >> 4) & 3;
    o.tick_ms = tick_ms_choice[b >> 6];
    return o;
}

// The settings file of the run: sound on, off or an odd value, a row (6 and 7 lie outside
// the table) and a best lap, none or odd ones among them.
void put_settings(platform::MemoryFiles* files, uint8_t b) {
    constexpr int32_t best_choice[8] = {5940000, 83450, 0, -1, INT32_MIN, INT32_MAX, 5940001, 1};
    const auto f_snd = static_cast<int16_t>((b & 1) | ((b & 0x80) != 0 ? 2 : 0));
    CONFIGWORK c = {f_snd, {0, 0}, (b >> 1) & 7, best_choice[(b >> 4) & 7]};
    uint8_t bytes[CONFIG_BYTES];
    encode_config(&c, bytes);
    files->settings = bytes_of(bytes, sizeof bytes);
}

platform::KeyTimeline key_timeline(const uint8_t* data, size_t size, int64_t* last_tick) {
    platform::KeyTimeline keys;
    int64_t tick = 0;
    for (size_t i = 0; i + 1 < size && tick < MAX_TICKS; i += 2) {
        tick += data[i] & 15;
        platform::KeyLine line = {tick, false, {}};
        for (int k = 0; k < 4; ++k) {
            if ((data[i] & (16 << k)) != 0) {
                line.keys.push_back(first_keys[k]);
            }
        }
        for (int k = 0; k < 8; ++k) {
            const bool esc = second_keys[k] == vk::ESCAPE;
            if ((data[i + 1] & (1 << k)) != 0 && (!esc || tick >= ESC_FROM_TICK)) {
                line.keys.push_back(second_keys[k]);
            }
        }
        keys.push_back(std::move(line));
    }
    *last_tick = tick;
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    platform::MemoryFiles& files = data_files();
    put_settings(&files, data[1]);
    platform::HeadlessOptions o = platform_choices(data[0]);
    o.files = &files;
    int64_t last_tick = 0;
    o.keys = key_timeline(data + 2, size - 2, &last_tick);
    o.ticks = std::min(last_tick + TAIL_TICKS, MAX_TICKS);
    platform::HeadlessPlatform plat(std::move(o));
    Game g;
    WinMain(g, plat);
    return 0;
}
