/*
 * Runs the headless platform through scripted sessions and checks what a game loop would see. Time
 * is virtual: it moves on when get_message has nothing queued and begins the next tick, or while
 * the about box is open. A tick delivers its key messages before its Timer, and after the last
 * tick come Close and then Quit. The clock, the held keys and the wave device all follow these
 * ticks, so the tests can expect exact milliseconds and samples. The screen tests need no ticks:
 * they read the window's pixels directly after a presentation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/headless/headless.h"

namespace {

using platform::HeadlessOptions;
using platform::HeadlessPlatform;
using platform::Message;
using platform::Msg;
namespace vk = platform::vk;

HeadlessOptions with_keys(const char* timeline, int64_t ticks) {
    HeadlessOptions o;
    o.ticks = ticks;
    std::string error;
    // EXPECT is used because ASSERT can only return from a void function. A timeline that does not
    // parse fails the calling test with the parser's message.
    EXPECT_TRUE(platform::parse_key_timeline(timeline, &o.keys, &error)) << error;
    return o;
}

std::string key_name(uint32_t code) {
    switch (code) {
        case vk::SPACE:
            return "SPACE";
        case vk::UP:
            return "UP";
        default:
            // The virtual-key code of a letter equals its capital's ASCII code, so the cast gives
            // the name.
            return std::string(1, static_cast<char>(code));
    }
}

// The messages of a whole run with the timer on, one word each: "t2" for the start of
// tick 2, "down(S)" for a key-down, "timer[S SPACE]" with the keys held at the tick.
std::string run_log(HeadlessPlatform& plat, const std::vector<uint8_t>& watched) {
    plat.set_timer(24);
    std::string log;
    // The platform's own tick is -1 until the first one begins, so this start value makes "t0"
    // appear exactly when tick 0 does.
    int64_t tick = -1;
    // The bound turns a run that does not end into a wrong log, ending in "hangs", instead of a
    // test that never returns.
    for (int guard = 0; guard < 1000; ++guard) {
        const Message m = plat.get_message();
        // The tick is compared after the message is taken, since taking it may begin a new tick.
        // Ticks that pass without a message would be skipped in the log.
        if (plat.tick() != tick) {
            tick = plat.tick();
            log += 't';
            log += std::to_string(tick);
            log += ' ';
        }
        switch (m.msg) {
            case Msg::KeyDown:
                log += "down(" + key_name(m.wparam) + ") ";
                break;
            case Msg::SysCommand:
                log += "about ";
                break;
            case Msg::Timer: {
                std::string held;
                // The names appear in the order of the watched list, not in the order the keys
                // went down.
                for (const uint8_t k : watched) {
                    if (plat.key_held(k)) {
                        if (!held.empty()) {
                            held += ' ';
                        }
                        held += key_name(k);
                    }
                }
                log += "timer[" + held + "] ";
                break;
            }
            case Msg::Close:
                log += "close ";
                break;
            case Msg::Quit:
                // The log stops at the first Quit, because get_message keeps returning Quit after
                // it.
                return log + "quit";
            default:
                log += "? ";
        }
    }
    return log + "hangs";
}

TEST(HeadlessKeys, HeldSetsAndKeyDownsArriveBeforeTheirTick) {
    const std::vector<uint8_t> watched = {'S', vk::SPACE, 'M'};
    const struct {
        // A timeline line is a tick number and the keys held from that tick until the next line. A
        // key after "press" gets a key-down without joining the held set.
        const char* timeline;
        int64_t ticks;
        const char* want;
    } cases[] = {
        {"", 2, "t0 timer[] t1 timer[] close quit"},
        {"0 S", 2, "t0 down(S) timer[S] t1 timer[S] close quit"},
        // A key already held gives no second key-down; a line without keys releases all.
        {"1 S\n2 S SPACE\n3", 5,
         "t0 timer[] t1 down(S) timer[S] t2 down(SPACE) timer[S SPACE] t3 timer[] t4 timer[] "
         "close quit"},
        // A press is a key-down only, like an auto-repeat.
        {"0 M\n1 press M\n2 press S", 3,
         "t0 down(M) timer[M] t1 down(M) timer[M] t2 down(S) timer[M] close quit"},
        {"1 F1", 2, "t0 timer[] t1 about timer[] close quit"},
        // Lines for ticks that never come are never delivered.
        {"0 S\n9 SPACE", 1, "t0 down(S) timer[S] close quit"},
    };
    for (const auto& c : cases) {
        // Each row gets a new platform, as held keys and the tick would otherwise carry over. In
        // the third row S goes down at tick 1, only SPACE is new at tick 2, and the bare 3 empties
        // the set without any message. F1 arrives as a SysCommand, not as a key-down.
        HeadlessPlatform plat(with_keys(c.timeline, c.ticks));
        EXPECT_EQ(run_log(plat, watched), c.want) << c.timeline;
    }
}

// The held state has to agree with the messages taken so far. If both keys became held when the
// tick began, a handler for S would see SPACE before its key-down.
TEST(HeadlessKeys, HeldStateChangesAsEachEventIsTaken) {
    HeadlessPlatform plat(with_keys("0 S SPACE", 1));
    plat.set_timer(24);
    EXPECT_EQ(plat.get_message().wparam, 'S');
    EXPECT_TRUE(plat.key_held('S'));
    EXPECT_FALSE(plat.key_held(vk::SPACE));  // its key-down is still in the queue
    EXPECT_EQ(plat.get_message().wparam, vk::SPACE);
    EXPECT_TRUE(plat.key_held(vk::SPACE));
}

TEST(HeadlessTimer, OneTimerPerTickAndNoneAfterKill) {
    HeadlessOptions o;
    o.ticks = 6;
    o.tick_ms = 24;
    o.clock_start = 1000;
    HeadlessPlatform plat(o);
    ASSERT_TRUE(plat.set_timer(24));
    for (int64_t t = 0; t < 3; ++t) {
        const Message m = plat.get_message();
        EXPECT_EQ(m.msg, Msg::Timer);
        EXPECT_EQ(plat.tick(), t);
        // The clock has already moved past the tick when its Timer arrives: tick 0 reads 1000 + 24
        // = 1024, and tick 2 reads 1072.
        EXPECT_EQ(plat.time_get_time(), 1000u + 24u * static_cast<uint32_t>(t + 1));
    }
    // With the timer off, one get_message call runs through ticks 3, 4 and 5 and returns the
    // Close. The clock still counts them: 1000 + 6 * 24 = 1144.
    plat.kill_timer();
    // The remaining ticks pass without a Timer; then the close, then only Quit.
    EXPECT_EQ(plat.get_message().msg, Msg::Close);
    EXPECT_EQ(plat.tick(), 5);
    EXPECT_EQ(plat.get_tick_count(), 1000u + 6 * 24u);
    for (int i = 0; i < 3; ++i) {
        const Message m = plat.get_message();
        EXPECT_EQ(m.msg, Msg::Quit);
        EXPECT_EQ(m.wparam, 0u);
    }
}

TEST(HeadlessTimer, PostedMessagesComeFirstAndTheTimerCanFail) {
    HeadlessOptions o;
    o.ticks = 2;
    // The first two set_timer calls fail and the third succeeds, which lets a caller's retry be
    // exercised.
    o.timer_fail = 2;
    HeadlessPlatform plat(o);
    EXPECT_FALSE(plat.set_timer(24));
    EXPECT_FALSE(plat.set_timer(24));
    EXPECT_TRUE(plat.set_timer(24));
    // A posted message is delivered before the platform looks for the next tick, so it costs no
    // time.
    plat.post_message({Msg::Destroy, 0});
    EXPECT_EQ(plat.get_message().msg, Msg::Destroy);
    EXPECT_EQ(plat.tick(), -1);  // no tick has begun for it
    EXPECT_EQ(plat.get_message().msg, Msg::Timer);
}

TEST(HeadlessClock, CountersWrapAt32Bits) {
    HeadlessOptions o;
    // The start is 16 ms below the wrap, so one 24 ms tick carries the counter over to 24 - 16 =
    // 8.
    o.clock_start = 0xFFFFFFF0u;
    o.ticks = 1;
    HeadlessPlatform plat(o);
    plat.set_timer(24);
    plat.get_message();
    EXPECT_EQ(plat.time_get_time(), 8u);
}

TEST(HeadlessAbout, PassesItsTicksWithoutMessagesAndGivesTheFocusBack) {
    HeadlessOptions o = with_keys("2 S\n3 press M", 20);
    // Tick 0 is taken before the box opens, so the box covers ticks 1 to 4. Both timeline lines,
    // at 2 and 3, fall inside it.
    o.about_ticks = 4;
    HeadlessPlatform plat(o);
    plat.set_timer(24);
    ASSERT_EQ(plat.get_message().msg, Msg::Timer);  // tick 0
    const uint64_t before = plat.elapsed_ms();
    plat.about_box("Hoxen Glimp! について", "About Hoxen Glimp!", {0, 0, nullptr});
    EXPECT_EQ(plat.about_boxes(), 1);
    EXPECT_EQ(plat.tick(), 4);
    EXPECT_EQ(plat.elapsed_ms(), before + 4 * 24);
    EXPECT_EQ(plat.get_message().msg, Msg::KillFocus);
    EXPECT_EQ(plat.get_message().msg, Msg::SetFocus);
    // S became held inside the box: held now, but its key-down and the press went to the box.
    EXPECT_TRUE(plat.key_held('S'));
    // A key-down for S or M left in the queue would come out here, before the Timer.
    const Message next = plat.get_message();
    EXPECT_EQ(next.msg, Msg::Timer);
    EXPECT_EQ(plat.tick(), 5);
}

// A scripted answer of 0 chooses the first button, OK or Retry. Another value is returned as it
// is, even one the box has no button for, as the last row shows with IDOK.
TEST(HeadlessBoxes, AnswerAsScriptedAndQueueTheFocusWhenOwned) {
    using platform::BoxButtons;
    const struct {
        BoxButtons buttons;
        int answer;
        bool owner;
        int want;
    } cases[] = {
        {BoxButtons::Ok, 0, false, platform::IDOK},
        {BoxButtons::RetryCancel, 0, true, platform::IDRETRY},
        {BoxButtons::RetryCancel, platform::IDCANCEL, true, platform::IDCANCEL},
        {BoxButtons::RetryCancel, platform::IDOK, false, platform::IDOK},
    };
    for (const auto& c : cases) {
        HeadlessOptions o;
        // With no ticks to run, Close is the next message once the queue is empty. For a box
        // without an owner, getting it at once proves that no focus messages were queued.
        o.ticks = 0;
        o.answer = c.answer;
        HeadlessPlatform plat(o);
        const int got = plat.message_box("DirectX \"no\"\nline two", "no\ntwo", "QUORL008",
                                         platform::BoxIcon::Exclamation, c.buttons, c.owner);
        EXPECT_EQ(got, c.want);
        if (c.owner) {
            EXPECT_EQ(plat.get_message().msg, Msg::KillFocus);
            EXPECT_EQ(plat.get_message().msg, Msg::SetFocus);
        }
        EXPECT_EQ(plat.get_message().msg, Msg::Close);
    }
    // The trace notes a box's text as one quoted value.
    EXPECT_EQ(quoted_trace_text("DirectX \"no\"\nline two\t\\"),
              "\"DirectX \\\"no\\\"\\nline two\\t\\\\\"");
}

TEST(HeadlessInput, TickInputDrivesTheKeysAndItsEndClosesTheRun) {
    HeadlessOptions o;
    // A count of -1 sets no limit, so the run lasts until tick_input returns false.
    o.ticks = -1;
    std::vector<int64_t> asked;
    // The callback records the ticks it is asked for and holds a reference to that list, which
    // therefore has to outlive the platform.
    o.tick_input = [&asked](int64_t tick, std::vector<platform::KeyLine>* lines) {
        asked.push_back(tick);
        if (tick == 2) {
            return false;
        }
        std::string error;
        return platform::parse_held_line(tick == 1 ? "S press M" : "", tick, lines, &error);
    };
    HeadlessPlatform plat(o);
    EXPECT_EQ(run_log(plat, {'S', 'M'}), "t0 timer[] t1 down(S) down(M) timer[S] close quit");
    // The refused tick 2 is asked for once and does not begin, which is why the log has no "t2".
    // Nothing is asked again while Close and Quit are delivered.
    EXPECT_EQ(asked, (std::vector<int64_t>{0, 1, 2}));
}

// ---------------------------------------------------------------- the virtual wave device

// Runs ticks until the slot's block is done; the elapsed milliseconds then.
uint64_t ms_until_done(HeadlessPlatform& plat, int slot) {
    // A block can only finish as the virtual clock moves, and get_message is what moves it. The
    // caller must have set the timer and left no other message waiting, since anything but a Timer
    // counts as the end of the run.
    while (!plat.wave().done(slot)) {
        if (plat.get_message().msg != Msg::Timer) {
            ADD_FAILURE() << "the run ended first";
            return 0;
        }
    }
    return plat.elapsed_ms();
}

// The first tick end at which samples have been played, in milliseconds of 24-ms ticks.
uint64_t first_tick_ms_after(int64_t samples) {
    uint64_t ms = 0;
    // The samples are worked out from the whole elapsed time, multiplying before dividing. Adding
    // up a rounded count per tick would lose a fraction each time and drift.
    while (static_cast<int64_t>(ms) * platform::WAVE_RATE / 1000 < samples) {
        ms += 24;
    }
    return ms;
}

TEST(VirtualWave, OpensOnlyWithADevice) {
    HeadlessOptions o;
    o.no_audio_device = true;
    HeadlessPlatform none(o);
    EXPECT_FALSE(none.wave().open_device());
    HeadlessPlatform some{HeadlessOptions{}};
    EXPECT_TRUE(some.wave().open_device());
}

TEST(VirtualWave, PlaysBlocksInOrderWithoutDrift) {
    HeadlessOptions o;
    o.ticks = 100000;
    HeadlessPlatform plat(o);
    plat.set_timer(24);
    platform::WaveOut& w = plat.wave();
    ASSERT_TRUE(w.open_device());
    uint8_t block[2][platform::WaveOut::BLOCK_BYTES];
    for (int b = 0; b < 2; ++b) {
        // The blocks are filled with 1 and 2, so the recorded stream shows which one was written
        // where.
        std::fill(std::begin(block[b]), std::end(block[b]), static_cast<uint8_t>(b + 1));
    }
    w.write(0, block[0]);
    w.write(1, block[1]);
    EXPECT_FALSE(w.done(0));
    EXPECT_FALSE(w.done(1));
    // Kept full, block k ends after exactly (k + 1) x 2,048 samples, however many blocks.
    constexpr int BLOCKS = 2000;
    for (int k = 0; k < BLOCKS; ++k) {
        const int slot = k % 2;
        const uint64_t at = ms_until_done(plat, slot);
        // The expected time comes from the total sample count, not from the block before, so even
        // a small error per block would add up and fail in a later pass.
        ASSERT_EQ(at, first_tick_ms_after(static_cast<int64_t>(k + 1) * 2048)) << "block " << k;
        EXPECT_FALSE(w.done(1 - slot));
        // The finished slot is refilled at once and queues behind the other. Slot 0 ends first
        // after 2,048 samples and next after 3 x 2,048, because slot 1 plays in between.
        w.write(slot, block[slot]);
    }
    const auto& written = plat.wave_out().written();
    // The two opening blocks and one per pass make 2,002 blocks, or 4,100,096 samples. The last
    // two have not finished playing, so the record grows on writing, not on playing.
    ASSERT_EQ(written.size(), static_cast<size_t>(BLOCKS + 2) * 2048);
    EXPECT_EQ(written[0], 1);
    EXPECT_EQ(written[2048], 2);
    EXPECT_EQ(written[2 * 2048], 1);
}

TEST(VirtualWave, AnIdleDeviceStartsABlockAtOnceAndResetMarksBothDone) {
    HeadlessOptions o;
    o.ticks = 1000;
    HeadlessPlatform plat(o);
    plat.set_timer(24);
    platform::WaveOut& w = plat.wave();
    ASSERT_TRUE(w.open_device());
    const uint8_t block[platform::WaveOut::BLOCK_BYTES] = {};
    for (int i = 0; i < 50; ++i) {
        plat.get_message();  // 1,200 ms with nothing queued
    }
    // The new block has to be timed from the present moment. Timed from sample 0, where the device
    // last had nothing to play, it would seem to end too early.
    w.write(0, block);
    const int64_t start = plat.wave_out().now_samples();
    EXPECT_EQ(ms_until_done(plat, 0), first_tick_ms_after(start + 2048));
    w.write(0, block);
    w.write(1, block);
    // No message is taken between the writes and the checks, so only the reset can have finished
    // the blocks.
    w.reset();
    EXPECT_TRUE(w.done(0));
    EXPECT_TRUE(w.done(1));
}

// ---------------------------------------------------------------- the window

TEST(HeadlessScreen, PresentsThroughThePaletteDoubledAtTheOrigin) {
    HeadlessPlatform plat{HeadlessOptions{}};
    ASSERT_TRUE(plat.create_window("Hoxen Glimp!", 6, 5));
    platform::Rgb palette[256] = {};
    palette[1] = {255, 0, 0};
    palette[2] = {0, 0, 255};
    // A bottom-up 2 x 2 picture: memory row 0 is the bottom row.
    const uint8_t memory[2][4] = {{2, 1, 0, 0}, {1, 2, 0, 0}};
    // The pointer is to the top row, which is last in memory, and the pitch of -4 steps back to
    // the row below it. Rows are four bytes apart although only two are pixels. Read this way the
    // picture is red, blue over blue, red, and doubling makes it 4 x 4 at (1, 1).
    const platform::Picture picture = {memory[1], -4, 2, 2, 1, 1, true, palette};
    plat.present(picture);
    const uint32_t R = 0xFFFF0000, B = 0xFF0000FF, K = platform::ARGB_BLACK;
    const std::vector<uint32_t> want = {
        K, K, K, K, K, K,  //
        K, R, R, B, B, K,  //
        K, R, R, B, B, K,  //
        K, B, B, R, R, K,  //
        K, B, B, R, R, K,  //
    };
    EXPECT_EQ(plat.screen().pixels, want);

    // The same palette array with other colours: the lookup follows its content.
    palette[1] = {0, 255, 0};
    // Drawn undoubled at (4, 3), the same picture just fits the window's lower right corner, and
    // its index 1 is now green.
    const platform::Picture one_to_one = {memory[1], -4, 2, 2, 4, 3, false, palette};
    plat.present(one_to_one);
    EXPECT_EQ(plat.screen().pixels[3 * 6 + 4], 0xFF00FF00);
    EXPECT_EQ(plat.screen().pixels[3 * 6 + 5], B);
    EXPECT_EQ(plat.screen().pixels[4 * 6 + 4], B);
    EXPECT_EQ(plat.screen().pixels[1 * 6 + 1], K);  // the doubled picture is gone
}

TEST(HeadlessScreen, TextStaysUntilTheNextPresentation) {
    HeadlessPlatform plat{HeadlessOptions{}};
    ASSERT_TRUE(plat.create_window("Hoxen Glimp!", 320, 240));
    platform::Rgb palette[256] = {};
    std::vector<uint8_t> black(320 * 240, 0);
    const platform::Picture picture = {black.data(), 320, 320, 240, 0, 0, false, palette};
    plat.present(picture);
    plat.draw_text(0, 220, " 20m秒 50fps  ");
    EXPECT_EQ(plat.screen().text, " 20m秒 50fps  ");
    const auto& px = plat.screen().pixels;
    // The search starts at row 220, where the text begins. The palette is all black, so a white
    // pixel can only come from the text.
    const bool lit = std::find(px.begin() + 220 * 320, px.end(), platform::ARGB_WHITE) != px.end();
    EXPECT_TRUE(lit);
    plat.present(picture);
    EXPECT_EQ(plat.screen().text, "");
    // px refers to the screen's own pixels, so this counts the newly presented picture and not the
    // one searched above.
    EXPECT_EQ(std::count(px.begin(), px.end(), platform::ARGB_WHITE), 0);
}

TEST(HeadlessScreen, FullScreenRowsCanBeRefusedOrUnavailable) {
    HeadlessOptions o;
    o.refuse_rows = {3};
    HeadlessPlatform plat(o);
    ASSERT_TRUE(plat.create_window("Hoxen Glimp!", 320, 240));
    plat.place_window(40, 30, 320, 240);
    EXPECT_TRUE(plat.fullscreen_available());
    // The last argument is the row that refuse_rows is matched against: row 3 fails and leaves the
    // window as it was, while row 4 is accepted.
    EXPECT_FALSE(plat.enter_fullscreen(320, 240, 16, 3));
    EXPECT_FALSE(plat.fullscreen());
    EXPECT_TRUE(plat.enter_fullscreen(640, 480, 8, 4));
    EXPECT_EQ(plat.window_rect().right, 640);
    plat.leave_fullscreen();
    // Leaving full screen brings back the window's earlier place, so the bottom is 30 + 240 = 270
    // again.
    const platform::WindowRect r = plat.window_rect();
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.bottom, 30 + 240);

    // A replayed position can be anything: the sides stay at the ends of their range.
    plat.place_window(INT32_MAX - 10, INT32_MIN, 320, -240);
    const platform::WindowRect far = plat.window_rect();
    EXPECT_EQ(far.right, INT32_MAX);
    EXPECT_EQ(far.bottom, INT32_MIN);
    EXPECT_EQ(far.left, INT32_MAX - 10);

    o.no_fullscreen = true;
    HeadlessPlatform none(o);
    EXPECT_FALSE(none.fullscreen_available());
    EXPECT_FALSE(none.enter_fullscreen(640, 480, 8, 4));
}

}  // namespace
