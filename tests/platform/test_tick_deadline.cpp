// The real backends' tick: deadlines one period apart, the ones missed while the game was
// busy folded into one tick, and Windows' 32-bit millisecond clock read across its wrap.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/tick_deadline.h"

namespace {

TEST(TickDeadline, TicksEachPeriodAndFoldsTheMissedOnesIntoOne) {
    platform::TickDeadline tick;
    EXPECT_FALSE(tick.take(0.0));  // not started
    tick.start(1000.0, 24);
    EXPECT_FALSE(tick.take(1023.0));
    EXPECT_DOUBLE_EQ(tick.wait(1023.0, 100.0), 1.0);
    EXPECT_TRUE(tick.take(1024.0));
    EXPECT_FALSE(tick.take(1024.0));
    // Busy for five periods: one tick, and the next deadline after the last one missed.
    EXPECT_TRUE(tick.take(1170.0));
    EXPECT_FALSE(tick.take(1170.0));
    EXPECT_FALSE(tick.due(1191.0));
    EXPECT_TRUE(tick.due(1192.0));
}

TEST(TickDeadline, GoesOnAcrossTheWrapOfA32BitClock) {
    platform::UnwrappedClock clock;
    platform::TickDeadline tick;
    uint32_t now = 0xFFFFFFFFu - 30;  // 49.7 days after the machine started
    tick.start(clock.read(now), 24);
    int ticks = 0;
    for (int ms = 0; ms < 240; ++ms) {
        ticks += tick.take(clock.read(now + static_cast<uint32_t>(ms))) ? 1 : 0;
    }
    EXPECT_EQ(ticks, 9);  // at 24, 48, ..., 216 ms: the wrap at 31 ms changes nothing
    EXPECT_DOUBLE_EQ(clock.read(now + 240u), static_cast<double>(now) + 240.0);
}

}  // namespace
