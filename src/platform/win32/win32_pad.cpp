/*
 * Turns the state of up to four XInput pads into key presses and held keys. The constructor takes
 * XInputGetState from the first DLL that has it, and without one poll returns at once. poll
 * reduces each slot to one bit per input with pad_inputs and reports the bits that were not held
 * the time before. held answers from the bits the last poll left, and release_all moves them into
 * a mask that keeps them from counting until they are let go.
 */
#include "platform/win32/win32_pad.h"

#include <algorithm>
#include <iterator>

#include "platform/pad_keys.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

#include <xinput.h>

namespace {

using platform::PadInput;

// A slot with no pad is asked again this often: asking an empty slot is slow.
constexpr uint32_t EMPTY_SLOT_MS = 1000;

using GetState = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

uint16_t bit(PadInput i) {
    return static_cast<uint16_t>(1u << i);
}

}  // namespace

uint16_t pad_inputs(uint16_t buttons, int16_t thumb_ly) {
    struct Button {
        uint16_t mask;
        PadInput input;
    };
    static constexpr Button map[] = {
        {XINPUT_GAMEPAD_A, platform::PAD_A},
        {XINPUT_GAMEPAD_B, platform::PAD_B},
        {XINPUT_GAMEPAD_Y, platform::PAD_Y},
        {XINPUT_GAMEPAD_START, platform::PAD_START},
        {XINPUT_GAMEPAD_BACK, platform::PAD_BACK},
        {XINPUT_GAMEPAD_DPAD_UP, platform::PAD_UP},
        {XINPUT_GAMEPAD_DPAD_DOWN, platform::PAD_DOWN},
    };
    uint16_t held = 0;
    for (const Button& b : map) {
        if ((buttons & b.mask) != 0) {
            held |= bit(b.input);
        }
    }
    if (thumb_ly > platform::PAD_DEAD_ZONE) {
        held |= bit(platform::STICK_UP);
    }
    // Both tests are strict, so a stick exactly at the dead zone's edge counts as neither up nor
    // down.
    if (thumb_ly < -platform::PAD_DEAD_ZONE) {
        held |= bit(platform::STICK_DOWN);
    }
    return held;
}

// The DLL of Windows 8 and later, else the one that comes with DirectX.
Win32Pads::Win32Pads() {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
        HMODULE dll = LoadLibraryW(name);
        if (dll == nullptr) {
            continue;
        }
        FARPROC f = GetProcAddress(dll, "XInputGetState");
        if (f != nullptr) {
            // The DLL stays loaded as long as the function pointer is in use; the destructor lets
            // it go.
            dll_ = dll;
            get_state_ = reinterpret_cast<void*>(f);
            return;
        }
        FreeLibrary(dll);
    }
}

Win32Pads::~Win32Pads() {
    if (dll_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(dll_));
    }
}

void Win32Pads::poll(uint32_t now_ms, std::vector<uint8_t>* presses) {
    if (get_state_ == nullptr) {
        return;
    }
    const auto get_state = reinterpret_cast<GetState>(get_state_);
    for (DWORD i = 0; i < SLOTS; ++i) {
        Slot& s = slots_[i];
        // The unsigned difference holds across the counter's wrap: looked at 0xFFFFFF00 and now
        // 0x100 gives 512 ms, so the empty slot is still skipped.
        if (!s.connected && s.looked_at != 0 && now_ms - s.looked_at < EMPTY_SLOT_MS) {
            continue;
        }
        // 0 means never looked at, so a time of 0 is kept as 1.
        s.looked_at = now_ms != 0 ? now_ms : 1;
        XINPUT_STATE state = {};
        s.connected = get_state(i, &state) == ERROR_SUCCESS;
        const uint16_t now =
            s.connected ? pad_inputs(state.Gamepad.wButtons, state.Gamepad.sThumbLY) : 0;
        // An ignored bit lasts only while its input stays down. Once a poll finds it up, or the
        // pad gone, the bit is cleared and the next press counts.
        s.ignored &= now;
        const uint16_t counted = static_cast<uint16_t>(now & ~s.ignored);
        for (int input = 0; input < platform::PAD_INPUTS; ++input) {
            const uint16_t b = static_cast<uint16_t>(1u << input);
            if ((counted & b) != 0 && (s.held & b) == 0) {
                presses->push_back(platform::pad_key(input));
            }
        }
        s.held = counted;
    }
}

bool Win32Pads::held(uint8_t vk) const {
    return std::any_of(std::begin(slots_), std::end(slots_),
                       [vk](const Slot& s) { return platform::pad_holds(s.held, vk); });
}

void Win32Pads::release_all() {
    for (Slot& s : slots_) {
        s.ignored |= s.held;
        s.held = 0;
    }
}

bool Win32Pads::any() const {
    for (const Slot& s : slots_) {
        if (s.connected) {
            return true;
        }
    }
    return false;
}
