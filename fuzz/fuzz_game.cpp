// The whole game on the headless backend, driven by a key timeline made of the input, with
// the real bank and a short music text in memory. Whatever keys come when, the game runs
// its frames and ends without reading or writing outside a buffer.
//
// Input: one byte of platform choices, one of the settings file, one naming the mode the
// game goes to after its first frame (its low three bits: opening, title, demo or race),
// then byte pairs: the
// first names the ticks until the next key line (low four bits) and E, M, D, F1 (high four
// bits); the second S, SPACE, UP, DOWN, Q, N, Y and ESC. In the opening, ESC is only taken
// once the title screen has been reachable for a while, so that most inputs play. The
// pictures are not converted to true colour: the game's drawing is what is tested.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "shell/config.h"
#include "shell/game.h"

namespace {

namespace vk = platform::vk;

// The opening runs 185 frames; ESC before the title screen would end most runs early.
constexpr int64_t ESC_FROM_TICK_IN_OPENING = 150;
constexpr int64_t ESC_FROM_TICK = 10;
// At most this many ticks of two frames each, so that a run stays short.
constexpr int64_t MAX_TICKS = 24;
// Ticks run after the last key line, so that its keys take effect.
constexpr int64_t TAIL_TICKS = 4;

constexpr uint8_t first_keys[4] = {'E', 'M', 'D', vk::F1};
constexpr uint8_t second_keys[8] = {'S', vk::SPACE, vk::UP, vk::DOWN, 'Q', 'N', 'Y', vk::ESCAPE};
constexpr uint32_t tick_ms_choice[4] = {24, 10, 50, 100};
// The opening is one fixed animation that S ends, and its frames cost the most: one run in
// eight starts there, the others in the title, the demo or a race.
constexpr int32_t start_modes[8] = {MODE_OPENING, MODE_TITLE, MODE_TITLE, MODE_DEMO,
                                    MODE_DEMO,    MODE_RACE,  MODE_RACE,  MODE_RACE};

// Both titles the game opens, short: the real music text's scans would take most of a run.
constexpr char MUSIC[] =
    "OPENING { PAD_AM @... ( KICK @... SNARE ..@. ) } "
    "PLAY { BS_A2 @.@. ( KICK @..@ SNARE ..@. HATC @@@@ BS_G2 .@.@ ) } ]";

// The real bank and sample store, read once, and the short music text.
platform::MemoryFiles& data_files() {
    static platform::MemoryFiles files = [] {
        platform::MemoryFiles f = shipped_data_files(HG_DATA_DIR);
        f.put("bgm.drm", std::vector<uint8_t>(MUSIC, MUSIC + sizeof MUSIC - 1));
        return f;
    }();
    return files;
}

platform::HeadlessOptions platform_choices(uint8_t b) {
    platform::HeadlessOptions o;
    o.convert_pictures = false;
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

platform::KeyTimeline key_timeline(const uint8_t* data, size_t size, int64_t esc_from,
                                   int64_t* last_tick) {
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
            if ((data[i + 1] & (1 << k)) != 0 && (!esc || tick >= esc_from)) {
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
    if (size < 3) {
        return 0;
    }
    platform::MemoryFiles& files = data_files();
    put_settings(&files, data[1]);
    platform::HeadlessOptions o = platform_choices(data[0]);
    o.files = &files;
    const int32_t start_mode = start_modes[data[2] & 7];
    int64_t last_tick = 0;
    o.keys = key_timeline(data + 3, size - 3,
                          start_mode == MODE_OPENING ? ESC_FROM_TICK_IN_OPENING : ESC_FROM_TICK,
                          &last_tick);
    o.ticks = std::min(last_tick + TAIL_TICKS, MAX_TICKS);
    platform::HeadlessPlatform plat(std::move(o));
    Game g;
    // After the first frame the game goes to the chosen mode, as its own steps do: from
    // the mode's preparation.
    g.on_frame = [&g, start_mode](const Game&, int32_t, int32_t) {
        if (start_mode != MODE_OPENING && g.main_loop == 0 && g.mode == MODE_OPENING) {
            g.mode = start_mode;
            g.s_mode = SMODE_INIT;
        }
    };
    WinMain(g, plat);
    return 0;
}
