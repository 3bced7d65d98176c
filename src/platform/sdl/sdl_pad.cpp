/*
 * Turns SDL controller events into a table of held inputs for each open pad, and those inputs into
 * virtual keys. take() opens and closes pads and sends button and stick changes through set(),
 * which reports only the moment an input becomes held. held() then answers from the tables of all
 * open pads.
 */
#include "platform/sdl/sdl_pad.h"

#include <algorithm>

namespace {

int button_input(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return platform::PAD_A;
        case SDL_CONTROLLER_BUTTON_B:
            return platform::PAD_B;
        case SDL_CONTROLLER_BUTTON_Y:
            return platform::PAD_Y;
        case SDL_CONTROLLER_BUTTON_START:
            return platform::PAD_START;
        case SDL_CONTROLLER_BUTTON_BACK:
            return platform::PAD_BACK;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return platform::PAD_UP;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return platform::PAD_DOWN;
        default:
            return -1;
    }
}

}  // namespace

SdlPads::~SdlPads() {
    for (const Pad& p : pads_) {
        SDL_GameControllerClose(p.controller);
    }
}

// The pointer goes into pads_, so adding or erasing a pad makes it invalid.
SdlPads::Pad* SdlPads::find(SDL_JoystickID id) {
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
    return it == pads_.end() ? nullptr : &*it;
}

bool SdlPads::set(Pad* pad, int input, bool down, uint8_t* press_vk) {
    // An unknown pad, a button without an input (-1) and an unchanged state all end here. A
    // release does write press_vk, though it returns false.
    if (pad == nullptr || input < 0 || pad->held[input] == down) {
        return false;
    }
    pad->held[input] = down;
    *press_vk = platform::pad_key(input);
    return down;
}

bool SdlPads::take(const SDL_Event& e, uint8_t* press_vk) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
            if (c != nullptr) {
                // In an added event, which is a device index; the later events carry the instance
                // id, so that is what is stored.
                const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (find(id) == nullptr) {
                    pads_.push_back({c, id, {}});
                } else {
                    SDL_GameControllerClose(c);  // already open
                }
            }
            return false;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const Pad* p = find(e.cdevice.which);
            if (p != nullptr) {
                SDL_GameControllerClose(p->controller);
                pads_.erase(pads_.begin() + (p - pads_.data()));
            }
            return false;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            return set(find(e.cbutton.which), button_input(e.cbutton.button),
                       e.type == SDL_CONTROLLERBUTTONDOWN, press_vk);
        case SDL_CONTROLLERAXISMOTION: {
            if (e.caxis.axis != SDL_CONTROLLER_AXIS_LEFTY) {
                return false;
            }
            Pad* p = find(e.caxis.which);
            const int16_t v = e.caxis.value;
            // Up is negative. Both directions are settled; at most one becomes held.
            const bool up = set(p, platform::STICK_UP, v < -platform::PAD_DEAD_ZONE, press_vk);
            // When the stick jumps from down to up, the first call gives the up key, but the
            // second releases down and overwrites press_vk with the down key. The saved value puts
            // the up key back.
            const uint8_t up_vk = *press_vk;
            const bool down = set(p, platform::STICK_DOWN, v > platform::PAD_DEAD_ZONE, press_vk);
            if (up) {
                *press_vk = up_vk;
            }
            return up || down;
        }
        default:
            return false;
    }
}

bool SdlPads::held(uint8_t vk) const {
    for (const Pad& p : pads_) {
        for (int i = 0; i < platform::PAD_INPUTS; ++i) {
            // Two inputs can share a key, which stays held until both are let go.
            if (p.held[i] && platform::pad_key(i) == vk) {
                return true;
            }
        }
    }
    return false;
}

void SdlPads::release_all() {
    for (Pad& p : pads_) {
        // A button still down gives no new press until it is let go and pressed again, but the
        // stick's next motion past the dead zone counts as one.
        std::fill(std::begin(p.held), std::end(p.held), false);
    }
}
