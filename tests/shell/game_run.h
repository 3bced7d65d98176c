// Runs the whole game on the headless backend in a scratch run directory holding the four
// data files, and records what every frame did.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "shell/game.h"
#include "trace.h"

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
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("hg-game-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            std::filesystem::copy_file(std::filesystem::path(HG_SOURCE_DIR) / "data" / f, dir / f);
        }
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        g_trace = nullptr;
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }

    // Runs WinMain to its end; frames and boxes are recorded.
    int run(platform::HeadlessOptions options) {
        plat = std::make_unique<platform::HeadlessPlatform>(std::move(options));
        game = std::make_unique<Game>();
        frames.clear();
        trace = TraceLog{};
        g_trace = &trace;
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

    std::vector<uint8_t> file(const char* name) const {
        std::ifstream f(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }

    static platform::KeyTimeline keys(const char* script) {
        platform::KeyTimeline timeline;
        std::string error;
        EXPECT_TRUE(platform::parse_key_timeline(script, &timeline, &error)) << error;
        return timeline;
    }

    std::filesystem::path dir;
    std::filesystem::path old_cwd;
    std::unique_ptr<platform::HeadlessPlatform> plat;
    std::unique_ptr<Game> game;
    std::vector<FrameRecord> frames;
    TraceLog trace;
    std::string boxes_after_frames;  // boxes shown outside any frame
    std::function<void(const Game&)> on_frame;
};
