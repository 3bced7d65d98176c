// Gamepads through SDL's game-controller interface, opened and closed as they come and go.
// Their buttons and the left stick hold the keys of key-table entries, exactly as the keys
// do: D-pad up and stick up the up key, D-pad down and stick down the down key, A Space,
// Start S, B N, Y Y, Back Q. The stick counts past a quarter of its travel.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/pad_keys.h"

class SdlPads {
  public:
    SdlPads() = default;
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;
    ~SdlPads();

    // Takes a controller event. When an input became held, gives the key whose press it is
    // in press_vk and returns true.
    bool take(const SDL_Event& e, uint8_t* press_vk);
    // Some open pad holds the key vk.
    bool held(uint8_t vk) const;
    // Forgets what is held, as when the window loses the focus.
    void release_all();

  private:
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        bool held[platform::PAD_INPUTS];
    };
    Pad* find(SDL_JoystickID id);
    bool set(Pad* pad, int input, bool down, uint8_t* press_vk);

    std::vector<Pad> pads_;
};
