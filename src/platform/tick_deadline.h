// The periodic tick of the real backends as an absolute deadline: a tick is due once the
// clock has reached it, the next deadline is one period on, and deadlines missed while the
// game was busy fold into that one tick, so ticks never pile up. Times in milliseconds of
// the backend's own clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

class TickDeadline {
  public:
    void start(double now, uint32_t period_ms) {
        period_ = std::max<uint32_t>(period_ms, 1);
        next_ = now + period_;
        on_ = true;
    }
    void stop() { on_ = false; }

    // Whether a tick is due at now, without taking it.
    bool due(double now) const { return on_ && now >= next_; }
    // True when a tick is due at now; the deadline then moves past now.
    bool take(double now) {
        if (!on_ || now < next_) {
            return false;
        }
        const auto missed = static_cast<uint64_t>((now - next_) / period_);
        next_ += period_ * static_cast<double>(missed + 1);
        return true;
    }
    // How long to wait for events before the next tick, at most idle.
    double wait(double now, double idle) const { return on_ ? std::min(idle, next_ - now) : idle; }

  private:
    bool on_ = false;
    double period_ = 1;
    double next_ = 0;
};

// A 32-bit millisecond counter (Windows' timeGetTime) carried on past its wrap, which comes
// after 49.7 days: each reading gives the milliseconds since the first one's count.
class UnwrappedClock {
  public:
    double read(uint32_t now) {
        ms_ = started_ ? ms_ + static_cast<uint32_t>(now - last_) : now;
        started_ = true;
        last_ = now;
        return static_cast<double>(ms_);
    }

  private:
    bool started_ = false;
    uint32_t last_ = 0;
    uint64_t ms_ = 0;
};

}  // namespace platform
