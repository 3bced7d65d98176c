// Alt+Enter and F11 switch between the window and full screen; F12 takes a screenshot.
// Neither is a key press for the hidden word.
#include <cstdlib>
#include <filesystem>
#include <set>

#include "game_run.h"
#include "graphics/bitmap.h"
#include "platform/png/png.h"
#include "scratch_dir.h"
#include "shell/config.h"

namespace {

using platform::HeadlessOptions;

TEST_F(GameRun, AltEnterAndF11SwitchBetweenTheWindowAndFullScreen) {
    struct Case {
        const char* name;
        int32_t start_row;
        const char* key;  // pressed at ticks 2, 4, ...
        int presses;
        bool no_fullscreen;
        std::set<int32_t> refused;
        int32_t row;
        bool box;
    };
    const Case cases[] = {
        {"row 0 to 2", 0, "F11", 1, false, {}, 2, false},
        {"row 0 to 2 and back", 0, "ALT RETURN", 2, false, {}, 0, false},
        {"row 1 to 5", 1, "ALT RETURN", 1, false, {}, 5, false},
        {"row 1 to 5 and back", 1, "F11", 2, false, {}, 1, false},
        {"row 2 to 0", 2, "F11", 1, false, {}, 0, false},
        {"row 3 to 0", 3, "F11", 1, false, {}, 0, false},
        {"row 4 to 0", 4, "ALT RETURN", 1, false, {}, 0, false},
        // The fall-backs of the D key: refused rows are passed over, and without any
        // full screen the message comes and the next window row is taken.
        {"row 2 refused: row 3", 0, "F11", 1, false, {2}, 3, false},
        {"row 5 refused: row 0", 1, "F11", 1, false, {5}, 0, false},
        {"no full screen from row 0", 0, "F11", 1, true, {}, 0, true},
        {"no full screen from row 1", 1, "ALT RETURN", 1, true, {}, 0, true},
        // Return alone is a key of the table, not the switch.
        {"Return alone", 0, "RETURN", 1, false, {}, 0, false},
    };
    for (const Case& c : cases) {
        put_settings({1, {0, 0}, c.start_row, 5940000});
        HeadlessOptions o;
        o.ticks = 20;
        o.no_fullscreen = c.no_fullscreen;
        o.refuse_rows = c.refused;
        std::string script;
        for (int i = 0; i < c.presses; ++i) {
            script +=
                std::to_string(2 + 2 * i) + " " + c.key + "\n" + std::to_string(3 + 2 * i) + "\n";
        }
        o.keys = keys(script.c_str());
        ASSERT_EQ(run(std::move(o)), 0) << c.name;
        const FrameRecord& last = frames.back();
        EXPECT_EQ(last.d_mode, c.row) << c.name;
        EXPECT_EQ(settings_file()[4], c.row) << c.name;  // saved as D's rows are
        EXPECT_EQ(last.fullscreen, disp_mode[c.row].f_full != 0) << c.name;
        EXPECT_EQ(last.cursor_shown, disp_mode[c.row].f_full == 0) << c.name;
        EXPECT_EQ(last.client_width, disp_mode[c.row].win_wide) << c.name;
        std::string events = boxes_after_frames;
        for (const FrameRecord& f : frames) {
            events += f.events;
        }
        EXPECT_EQ(events.find("box=") != std::string::npos, c.box) << c.name;
        // The D key's confirmation sound, once a switch.
        size_t sounds = 0;
        for (size_t at = events.find("req=QL8_BTM"); at != std::string::npos;
             at = events.find("req=QL8_BTM", at + 1)) {
            ++sounds;
        }
        EXPECT_EQ(sounds, std::string(c.key) == "RETURN" ? 0u : size_t(c.presses)) << c.name;
    }
}

TEST_F(GameRun, TheSwitchAndTheScreenshotKeysLeaveTheHiddenWordWhole) {
    const std::filesystem::path pictures = fresh_test_dir("pictures");
    setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    std::vector<uint8_t> shown_before_f12;
    on_frame = [&](const Game& g) {
        if (plat->tick() == 8) {  // F12 comes before tick 9
            const PixelAddress top_left = pixel_address(&g.wgbtmsi, 100, 100);
            shown_before_f12 =
                platform::rgb_png(top_left.p, top_left.row_step, 320, 240, g.palette_rgb);
        }
    };
    HeadlessOptions o;
    o.ticks = 20;
    o.keys =
        keys("1 W\n2 U\n3 M\n4 P\n5 ALT\n6 ALT RETURN\n7\n8 F11\n9 F12\n10 H\n11 A\n12 Z\n13\n");
    ASSERT_EQ(run(std::move(o)), 0);
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(game->meas_f, 1);
    EXPECT_EQ(frames.back().d_mode, 0);  // there and back
    std::vector<std::filesystem::path> shots;
    for (const auto& e : std::filesystem::directory_iterator(pictures / "hoxen-glimp")) {
        shots.push_back(e.path());
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].extension(), ".png");
    std::ifstream f(shots[0], std::ios::binary);
    const std::vector<uint8_t> written = {std::istreambuf_iterator<char>(f), {}};
    EXPECT_EQ(written, shown_before_f12);
}

}  // namespace
