// The whole game on the headless backend: start-up, the frame tick, the modes and their
// transitions, the keys of every mode, presentation and shut-down.
#include <cstring>

#include "game_run.h"
#include "shell/config.h"

namespace {

using platform::HeadlessOptions;

// Other options keep their defaults. A tick runs two frames, so ticks(30) yields 60 frame records
// unless a failed start, an open box or ESC cuts the run short.
HeadlessOptions ticks(int64_t n) {
    HeadlessOptions o;
    o.ticks = n;
    return o;
}

// The best lap takes bytes 8 to 11 of the settings, after the sound flag at byte 0 and the display
// row at byte 4. It is copied in the machine's own byte order, and cfg must hold at least 12
// bytes, so check the size first where the file may be short.
int32_t saved_best(const std::vector<uint8_t>& cfg) {
    int32_t best = 0;
    std::memcpy(&best, cfg.data() + 8, 4);
    return best;
}

TEST_F(GameRun, AMissingDataFileIsNamedAndTheProgramEndsBeforeAnyWindow) {
    struct Case {
        std::vector<const char*> missing;
        const char* named;
    };
    // With several files gone only the first one looked for is named: the second case lacks three
    // files, yet its one message is about ql8_snd.dat.
    const Case cases[] = {
        {{"bgm.drm"}, "bgm.drm"},
        {{"ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}, "ql8_snd.dat"},
        {{"ql8_wav.dat"}, "ql8_wav.dat"},
        {{"quorl008.wri"}, "quorl008.wri"},
    };
    for (const Case& c : cases) {
        for (const char* f : c.missing) {
            files.remove(f);
        }
        EXPECT_EQ(run(ticks(5)), 1);  // the game did not run
        EXPECT_FALSE(plat->has_window());
        EXPECT_TRUE(frames.empty());
        const std::string expected =
            std::string("box=") + quoted_trace_text((std::string("ファイル：") + c.named +
                                                     " が見つかりません！\nプログラムを終了します.")
                                                        .c_str());
        // Comparing the whole string, not searching in it, also proves that no second message box
        // came up.
        EXPECT_EQ(boxes_after_frames, " " + expected) << c.named;
        // A start that fails must not create a settings file.
        EXPECT_FALSE(files.settings.has_value());
        // Puts back what this case removed; otherwise the next case would start with more files
        // missing than it lists.
        restore_data_files();
    }
}

// Frames 2k and 2k + 1 share a tick, so 30 ticks give 60 records. Later tests rely on this pairing
// when they turn ticks into frame numbers.
TEST_F(GameRun, EachTickPollsTheKeysOnceAndRunsTwoFrames) {
    ASSERT_EQ(run(ticks(30)), 0);
    ASSERT_EQ(frames.size(), 60u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].tick, frames[i - i % 2].tick);
        if (i % 2 == 1) {
            EXPECT_EQ(frames[i].tick, frames[i - 1].tick);
        }
    }
    EXPECT_EQ(frames[0].mode, MODE_OPENING);
    EXPECT_EQ(frames[0].s_mode, SMODE_INIT);
    EXPECT_EQ(frames[1].s_mode, SMODE_RUN);
    // The settings written at exit are the defaults.
    const std::vector<uint8_t> cfg = settings_file();
    ASSERT_EQ(cfg.size(), 12u);
    EXPECT_EQ(cfg[0], 1);
    EXPECT_EQ(saved_best(cfg), 5940000);
}

// The opening takes 184 run frames: 15 steps of 3 frames (1 to 45), the turn (46 to 136, 91
// frames) and 16 steps of 3 frames (137 to 184). Frame 185 then prepares the title, well within
// the 200 frames of 100 ticks.
TEST_F(GameRun, TheOpeningStepsEveryThirdFrameTurnsOnceAndLeadsToTheTitle) {
    ASSERT_EQ(run(ticks(100)), 0);
    // Frame 0 prepares the opening; run frame k is frame k.
    for (int k = 1; k <= 184; ++k) {
        ASSERT_EQ(frames[k].mode, MODE_OPENING) << k;
        ASSERT_EQ(frames[k].s_mode, SMODE_RUN) << k;
    }
    EXPECT_EQ(frames[185].mode, MODE_TITLE);
    EXPECT_EQ(frames[185].s_mode, SMODE_INIT);
    // Checks both sides of each change: for step 14, open_cont is still 14 in frame 44 and becomes
    // 15 in frame 45.
    for (int step = 0; step < 15; ++step) {
        EXPECT_EQ(frames[3 * (step + 1)].open_cont, step + 1);
        EXPECT_EQ(frames[3 * (step + 1) - 1].open_cont, step);
    }
    // The turn: run frames 46 to 136, kaku passing 360 in the last of them.
    EXPECT_EQ(frames[46].open_cont, 15);
    EXPECT_EQ(frames[135].open_cont, 15);
    // The end of the turn counts as a step of its own, and the three-frame rhythm starts again
    // from here: the next change is at 136 + 3 = 139.
    EXPECT_EQ(frames[136].open_cont, 16);
    EXPECT_EQ(frames[138].open_cont, 16);
    EXPECT_EQ(frames[139].open_cont, 17);  // steps 16 to 31 at run frames 139 to 184
    EXPECT_EQ(frames[184].open_cont, 32);
    for (size_t i = 0; i < frames.size(); ++i) {
        const bool ring = frames[i].events.find("req=QL8_RING") != std::string::npos;
        // The ring is asked for once, in frame 12, the same frame in which open_cont reaches 4.
        EXPECT_EQ(ring, i == 12) << i;
    }
}

TEST_F(GameRun, TitleAndDemoAlternate) {
    ASSERT_EQ(run(ticks(1100)), 0);
    const int title = first_frame(MODE_TITLE, SMODE_INIT);
    ASSERT_EQ(title, 185);
    EXPECT_EQ(first_frame(MODE_DEMO, SMODE_INIT), title + 301);
    // The search starts at title + 1 so that it skips the first title. The second comes at 185 +
    // 301 + 1601 = 2087, which is why the run needs 1100 ticks (2200 frames).
    EXPECT_EQ(first_frame(MODE_TITLE, SMODE_INIT, title + 1), title + 301 + 1601);
}

TEST_F(GameRun, SHeldStartsARaceThatBeginsWhenSIsReleased) {
    HeadlessOptions o = ticks(140);
    // Tick 100 is near frame 200, past the opening's 185 frames, so S is pressed on the title. The
    // line "110" without a key releases it.
    o.keys = keys("100 S\n110\n");
    ASSERT_EQ(run(std::move(o)), 0);
    const int init = first_frame(MODE_RACE, SMODE_INIT);
    ASSERT_GT(init, 0);
    // The race is prepared afresh in every frame while S is held.
    const int run_frame = first_frame(MODE_RACE, SMODE_RUN);
    EXPECT_EQ(frames[run_frame].tick, 110);
    EXPECT_EQ(frames[run_frame - 1].mode, MODE_RACE);
    EXPECT_EQ(frames[run_frame - 1].s_mode, SMODE_INIT);
}

TEST_F(GameRun, FullSpeedReachesTheStartLineAndTimingStarts) {
    HeadlessOptions o = ticks(300);
    // No line follows the one at tick 14, so SPACE stays held to the end of the run.
    o.keys = keys("10 S\n12\n14 SPACE\n");
    int stt = -1;
    bool timing = false;
    on_frame = [&](const Game& g) {
        // The frame's record is already in frames when on_frame is called, so back() is the
        // current frame. The test on stt keeps the first request only, and the timer is read in
        // that same frame.
        if (stt < 0 && frames.back().events.find("req=QL8_STT") != std::string::npos) {
            stt = static_cast<int>(frames.size()) - 1;
            timing = g.records->m_timer.cont_f != 0 && g.records->mes.f_coas != 0;
        }
    };
    ASSERT_EQ(run(std::move(o)), 0);
    ASSERT_GE(stt, 0);
    EXPECT_TRUE(timing);
    EXPECT_EQ(saved_best(settings_file()), 5940000);  // no lap finished: no best yet
}

TEST_F(GameRun, TheKeysOfEveryMode) {
    HeadlessOptions o = ticks(60);
    // M held for many ticks toggles once; E with Space resets the best lap every tick.
    o.keys = keys("5 M\n15\n20 M\n22\n30 E SPACE\n33\n");
    ASSERT_EQ(run(std::move(o)), 0);
    int btm = 0;
    for (const FrameRecord& f : frames) {
        // Keys act after the frames of their tick: both frames of tick 5 still have sound on, and
        // ticks 6 to 14 have it off although M stays down.
        if (f.tick >= 5 && f.tick < 15) {
            EXPECT_EQ(f.f_snd, f.tick == 5 ? 1 : 0) << f.tick;
        }
        if (f.tick >= 20) {
            EXPECT_EQ(f.f_snd, f.tick == 20 ? 0 : 1) << f.tick;
        }
        size_t at = 0;
        while ((at = f.events.find("req=QL8_BTM", at)) != std::string::npos) {
            ++btm;
            // Steps past the match just counted; without it find would return the same place
            // forever. Several requests in one frame are counted separately.
            ++at;
        }
    }
    // The keys act after the tick's frames: the request shows in the next frame.
    EXPECT_EQ(btm, 2 + 3);
}

// ESC is read after the frames of tick 20, so these still run and are the last of the 1000 ticks
// allowed.
TEST_F(GameRun, EscapeEndsTheProgramWithTheSettingsSaved) {
    HeadlessOptions o = ticks(1000);
    o.keys = keys("20 ESC\n");
    ASSERT_EQ(run(std::move(o)), 0);
    EXPECT_EQ(frames.back().tick, 20);
    EXPECT_EQ(settings_file().size(), 12u);
}

// Cancel still counts as a normal end: the result is 0 and the settings are written although no
// frame ran. A missing data file, by contrast, gives 1 and writes nothing.
TEST_F(GameRun, TheTimerMessageRetriesAndCancelEndsTheProgramWithTheSettingsSaved) {
    HeadlessOptions retry = ticks(10);
    retry.timer_fail = 2;
    ASSERT_EQ(run(std::move(retry)), 0);
    EXPECT_EQ(frames.size(), 20u);
    HeadlessOptions cancel = ticks(10);
    cancel.timer_fail = 1;
    cancel.answer = platform::IDCANCEL;
    ASSERT_EQ(run(std::move(cancel)), 0);
    EXPECT_TRUE(frames.empty());
    EXPECT_NE(boxes_after_frames.find("タイマーの使い過ぎ。"), std::string::npos);
    EXPECT_EQ(settings_file().size(), 12u);
}

// The race must already be running when F1 comes, hence S at tick 2, released at 3. F1 takes
// effect before the frames of its own tick: the first frame after those below tick 20 is at tick
// 30 or later.
TEST_F(GameRun, NoFrameRunsWhileTheAboutBoxIsOpenAndTheRaceClampsTheGap) {
    HeadlessOptions o = ticks(40);
    o.about_ticks = 10;
    o.keys = keys("2 S\n3\n5 SPACE\n20 SPACE F1\n");
    ASSERT_EQ(run(std::move(o)), 0);
    int last_before = -1;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].tick < 20) {
            last_before = static_cast<int>(i);
        }
    }
    ASSERT_GE(last_before, 0);
    const FrameRecord& after = frames[last_before + 1];
    EXPECT_GE(after.tick, 30);  // ten ticks passed with the box open
    EXPECT_EQ(after.mode, MODE_RACE);
    // 100 ms giving 2.5 means that one unit of t_fact is 40 ms. The ten ticks spent in the box are
    // not passed on in full, so the craft does not leap ahead.
    EXPECT_DOUBLE_EQ(after.t_fact, 2.5);  // the first race frame after it counts 100 ms
}

TEST_F(GameRun, TheDisplayKeyStepsThroughTheRows) {
    struct Case {
        const char* name;
        bool no_fullscreen;
        std::set<int32_t> refused;
        int32_t start_row;
        int presses;
        int32_t row;
        bool box;
    };
    // Refused rows are passed over without a message: from row 1 with 2 to 5 refused, one press
    // wraps round to row 0. The message comes only when there is no full screen at all. Cases with
    // 0 presses test the same fall-back at start-up.
    const Case cases[] = {
        {"no full screen: row 0 to 1", true, {}, 0, 1, 1, false},
        {"no full screen: row 1 to the message and row 0", true, {}, 0, 2, 0, true},
        {"full screen: row 1 to 2", false, {}, 0, 2, 2, false},
        {"row 5 to 0", false, {}, 5, 1, 0, false},
        {"rows 3 and 4 refused at start", false, {3, 4}, 3, 0, 5, false},
        {"every full-screen row refused", false, {2, 3, 4, 5}, 1, 1, 0, false},
        {"row 2 at start without full screen", true, {}, 2, 0, 0, true},
    };
    for (const Case& c : cases) {
        put_settings({1, {0, 0}, c.start_row, 5940000});
        HeadlessOptions o = ticks(20);
        o.no_fullscreen = c.no_fullscreen;
        o.refuse_rows = c.refused;
        std::string script;
        for (int i = 0; i < c.presses; ++i) {
            // Each press is followed by a release a tick later, so two presses give "2 D", "3", "4
            // D", "5" and count separately.
            script += std::to_string(2 + 2 * i) + " D\n" + std::to_string(3 + 2 * i) + "\n";
        }
        o.keys = keys(script.c_str());
        ASSERT_EQ(run(std::move(o)), 0) << c.name;
        EXPECT_EQ(frames.back().d_mode, c.row) << c.name;
        EXPECT_EQ(settings_file()[4], c.row) << c.name;
        // A message may be recorded with a frame's events or after the last frame, so both places
        // are searched.
        const bool box = (boxes_after_frames +
                          [this] {
                              std::string all;
                              for (const FrameRecord& f : frames) {
                                  all += f.events;
                              }
                              return all;
                          }())
                             .find("box=") != std::string::npos;
        EXPECT_EQ(box, c.box) << c.name;
        const FrameRecord& last = frames.back();
        EXPECT_EQ(last.fullscreen, disp_mode[c.row].f_full != 0) << c.name;
        EXPECT_EQ(last.cursor_shown, disp_mode[c.row].f_full == 0) << c.name;
        EXPECT_EQ(last.client_width, disp_mode[c.row].win_wide) << c.name;
    }
}

TEST_F(GameRun, ThePictureIsPresentedOneToOneOrDoubled) {
    for (const int32_t row : {0, 1}) {
        put_settings({1, {0, 0}, row, 5940000});
        std::vector<uint32_t> expected;
        // Every frame overwrites expected, so after the run it holds the last frame, the one left
        // on the screen. The picture is the 320 by 240 part of the work bitmap that starts at
        // (100, 100).
        on_frame = [&expected](const Game& g) {
            expected.assign(320 * 240, 0);
            for (int y = 0; y < 240; ++y) {
                const uint8_t* p = pixel_address(&g.wgbtmsi, 100, y + 100).p;
                for (int x = 0; x < 320; ++x) {
                    const platform::Rgb c = g.palette_rgb[p[x]];
                    // The bitmap holds palette indices; the screen holds opaque 0xAARRGGBB, so r
                    // 1, g 2, b 3 becomes 0xFF010203.
                    expected[y * 320 + x] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
                }
            }
        };
        ASSERT_EQ(run(ticks(30)), 0);
        // The callback refers to expected, which ends with this pass of the loop, so it must not
        // outlive it.
        on_frame = nullptr;
        platform::HeadlessScreen& s = plat->screen();
        const int scale = row == 1 ? 2 : 1;
        ASSERT_EQ(s.width, 320 * scale);
        ASSERT_EQ(s.height, 240 * scale);
        int mismatches = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // Integer division maps each 2 by 2 block to one picture pixel: at scale 2, screen
                // pixel (5, 3) is compared with (2, 1), index 322.
                mismatches += s.pixels[y * s.width + x] != expected[(y / scale) * 320 + x / scale];
            }
        }
        EXPECT_EQ(mismatches, 0) << "row " << row;
    }
}

}  // namespace

namespace {

TEST_F(GameRun, TheTitleCornersStartCirclingAndTheKeyHelpPulses) {
    // One entry is added per frame, so the indices from first_frame, which count in frames, serve
    // for titles and backfacey as well.
    std::vector<TITLEWORK> titles;  // the numbers of every title and demo frame
    std::vector<double> backfacey;
    on_frame = [&](const Game& g) {
        const TITLEWORK& t = g.records->title;
        TITLEWORK copy = {};
        copy.tthm1 = t.tthm1;
        copy.tthm2 = t.tthm2;
        copy.tths1 = t.tths1;
        copy.tths2 = t.tths2;
        copy.bthm1 = t.bthm1;
        copy.bthm2 = t.bthm2;
        copy.bths1 = t.bths1;
        copy.bths2 = t.bths2;
        copy.key_wide = t.key_wide;
        titles.push_back(std::move(copy));
        backfacey.push_back(g.records->player.backfacey);
    };
    // The demo is prepared in frame 486 and the 28 widths below run on to about frame 514, so 280
    // ticks (560 frames) are enough.
    ASSERT_EQ(run(ticks(280)), 0);
    const int title = first_frame(MODE_TITLE, SMODE_RUN);
    ASSERT_GT(title, 0);
    const TITLEWORK& first = titles[title];
    // The bottom angles mirror the top ones: tthm and bthm add up to 180 (5 + 175, 177 + 3), tths
    // and bths to 540 (187 + 353, 351 + 189).
    EXPECT_EQ(first.tthm1, 5.0);
    EXPECT_EQ(first.tthm2, 177.0);
    EXPECT_EQ(first.tths1, 187.0);
    EXPECT_EQ(first.tths2, 351.0);
    EXPECT_EQ(first.bthm1, 175.0);
    EXPECT_EQ(first.bthm2, 3.0);
    EXPECT_EQ(first.bths1, 353.0);
    EXPECT_EQ(first.bths2, 189.0);

    const int demo = first_frame(MODE_DEMO, SMODE_RUN);
    ASSERT_GT(demo, 0);
    // The change per frame itself moves by 1 and stops at 5: +2, +3, +4, +5 and so on up to 260,
    // then +4, +3, +2, +1, 0 at the peak of 270, and -1 to -5 on the way down.
    const int32_t widths[] = {181, 183, 186, 190, 195, 200, 205, 210, 215, 220, 225, 230, 235, 240,
                              245, 250, 255, 260, 264, 267, 269, 270, 270, 269, 267, 264, 260, 255};
    for (size_t i = 0; i < std::size(widths); ++i) {
        EXPECT_EQ(titles[demo + i].key_wide, widths[i]) << "demo frame " << i;
    }
    // The course starts straight: no bend around the camera, so the backdrop stands still.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(backfacey[demo + i], 0.0) << "demo frame " << i;
    }
}

}  // namespace
