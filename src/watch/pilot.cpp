#include "watch/pilot.h"

#include <algorithm>

#include "platform/platform.h"
#include "race/player.h"

namespace {

constexpr double PILOT_GAIN = 0.1;
constexpr double PILOT_DAMP = 1.0;
constexpr double PILOT_RATE = 0.1;
constexpr double PILOT_DEADBAND = 0.1;

}  // namespace

// Up raises the pitch, which carries the craft towards +y. The pilot aims at a pitch that
// brings the craft back to the tunnel's axis and at a pitch rate that reaches that pitch.
std::vector<uint8_t> pilot_keys(const PLAYERWORK& player) {
    const double aim =
        std::clamp(-PILOT_GAIN * player.dis.y - PILOT_DAMP * player.v.y, -40.0, 40.0);
    const double rate = std::clamp(PILOT_RATE * (aim - player.roll.x), -8.0, 8.0);
    if (player.s_r < rate - PILOT_DEADBAND) {
        return {platform::vk::SPACE, platform::vk::UP};
    }
    if (player.s_r > rate + PILOT_DEADBAND) {
        return {platform::vk::SPACE, platform::vk::DOWN};
    }
    return {platform::vk::SPACE};
}
