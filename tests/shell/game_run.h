// Runs the whole game on the headless backend with the four data files in memory, and
// records what every frame did.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/trace.h"
#include "platform/headless/headless.h"
#include "platform/memory_files.h"
#include "shell/config.h"
#include "shell/game.h"

// The contents of a data file as shipped, read once.
inline const std::vector<uint8_t>& shipped_data_file(const std::string& name) {
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::ifstream f(std::filesystem::path(HG_SOURCE_DIR) / "data" / name, std::ios::binary);
        it = cache.emplace(name, std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {})).first;
    }
    return it->second;
}

// A key timeline written as a key file is.
inline platform::KeyTimeline key_timeline(const char* script) {
    platform::KeyTimeline timeline;
    std::string error;
    EXPECT_TRUE(platform::parse_key_timeline(script, &timeline, &error)) << error;
    return timeline;
}

struct FrameRecord {
    int64_t tick;
    int32_t mode, s_mode;  // what ran
    int32_t mode_after;    // the mode the frame left
    std::string events;    // effects asked for and mixed, boxes shown
    double t_fact;
    int32_t lap_best;
    int32_t open_cont;
    int32_t d_mode;
    int16_t f_snd;
    bool fullscreen;
    bool cursor_shown;
    int32_t client_width;
};

class GameRun : public ::testing::Test {
  protected:
    void SetUp() override { restore_data_files(); }

    // The four data files as shipped.
    void restore_data_files() {
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            files.put(f, shipped_data_file(f));
        }
    }

    // Runs WinMain to its end on files (unless the options name others); frames and boxes
    // are recorded.
    int run(platform::HeadlessOptions options) {
        if (options.files == nullptr) {
            options.files = &files;
        }
        plat = std::make_unique<platform::HeadlessPlatform>(std::move(options));
        game = std::make_unique<Game>();
        frames.clear();
        trace = TraceLog{};
        game->trace = &trace;
        game->on_frame = [this](const Game& g, int32_t mode, int32_t s_mode) {
            const WorkRecords& r = *g.records;
            frames.push_back({plat->tick(), mode, s_mode, g.mode, trace.events, r.m_timer.t_fact,
                              r.m_timer.lap_best, r.title.open_cont, g.d_mode, g.f_snd,
                              plat->fullscreen(), plat->cursor_shown(), plat->screen().width});
            trace.events.clear();
            if (on_frame) {
                on_frame(g);
            }
        };
        const int result = WinMain(*game, *plat);
        boxes_after_frames = trace.events;
        return result;
    }

    // Index of the first frame at or after from that ran mode/s_mode, or -1.
    int first_frame(int32_t mode, int32_t s_mode, size_t from = 0) const {
        for (size_t i = from; i < frames.size(); ++i) {
            if (frames[i].mode == mode && frames[i].s_mode == s_mode) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // The settings file as the game left it; empty when there is none.
    std::vector<uint8_t> settings_file() const {
        return files.settings.value_or(std::vector<uint8_t>());
    }
    // A settings file for the next run.
    void put_settings(const CONFIGWORK& c) {
        uint8_t bytes[CONFIG_BYTES];
        encode_config(&c, bytes);
        files.settings = std::vector<uint8_t>(bytes, bytes + CONFIG_BYTES);
    }

    static platform::KeyTimeline keys(const char* script) { return key_timeline(script); }

    platform::MemoryFiles files;
    std::unique_ptr<platform::HeadlessPlatform> plat;
    std::unique_ptr<Game> game;
    std::vector<FrameRecord> frames;
    TraceLog trace;
    std::string boxes_after_frames;  // boxes shown outside any frame
    std::function<void(const Game&)> on_frame;
};
