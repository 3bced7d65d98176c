/*
 * Maps pad inputs to virtual-key codes through one table, which pad_holds searches the other way
 * round.
 */
#include "platform/pad_keys.h"

#include <iterator>

#include "platform/platform.h"

namespace platform {

uint8_t pad_key(int input) {
    // Indexed by PadInput, so the order must follow the enum; the assert checks only the count.
    constexpr uint8_t keys[] = {vk::SPACE, 'N', 'Y', 'S', 'Q', vk::UP, vk::DOWN, vk::UP, vk::DOWN};
    static_assert(std::size(keys) == PAD_INPUTS, "one key for each input");
    return input >= 0 && input < PAD_INPUTS ? keys[input] : 0;
}

bool pad_holds(uint32_t inputs, uint8_t vk) {
    for (int i = 0; i < PAD_INPUTS; ++i) {
        if ((inputs >> i & 1) != 0 && pad_key(i) == vk) {
            return true;
        }
    }
    return false;
}

}  // namespace platform
