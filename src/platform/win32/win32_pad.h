// Gamepads through XInput, looked for while the game runs. Their buttons and the left stick
// hold the keys of key-table entries, as the desktop's gamepads do everywhere: D-pad up and
// stick up the up key, D-pad down and stick down the down key, A Space, Start S, B N, Y Y,
// Back Q. The stick counts past a quarter of its travel. XInput's DLL is the system's and is
// loaded when there: without it there are no pads.
#pragma once

#include <cstdint>
#include <vector>

// The inputs a pad's state holds, one bit each (platform/pad_keys.h), from its XInput
// buttons and its left stick's y (up is positive).
uint16_t pad_inputs(uint16_t buttons, int16_t thumb_ly);

class Win32Pads {
  public:
    Win32Pads();
    Win32Pads(const Win32Pads&) = delete;
    Win32Pads& operator=(const Win32Pads&) = delete;
    ~Win32Pads();

    // Reads the pads; the keys whose press a newly held input is go to presses, in order.
    void poll(uint32_t now_ms, std::vector<uint8_t>* presses);
    // Some pad holds the key vk.
    bool held(uint8_t vk) const;
    // Forgets what is held, as when the window loses the focus; the inputs still held
    // count again only once let go.
    void release_all();
    // Some pad is connected: it is read often.
    bool any() const;

  private:
    static constexpr int SLOTS = 4;
    struct Slot {
        bool connected = false;
        uint16_t held = 0;
        uint16_t ignored = 0;  // held when the focus went: not a press until let go
        uint32_t looked_at = 0;
    };
    void* dll_ = nullptr;
    void* get_state_ = nullptr;
    Slot slots_[SLOTS];
};
