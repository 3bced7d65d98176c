/*
 * Turns the keys held at a tick into a table of 0 and 1 flags and carries out the commands that
 * work in every mode. poll_keys rebuilds the table from nothing, and keys_of_every_mode reads it
 * later in the same tick. Because a held key shows up in every poll, f_mkey and f_shift remember
 * that M or D has been acted on until it is released. kakusi stays outside the table and takes
 * single key presses.
 */
#include "shell/keys.h"

#include "race/timer.h"
#include "shell/display.h"
#include "shell/game.h"
#include "sound/bank.h"

namespace {

struct KeyBinding {
    int entry;
    uint8_t vk;
};

namespace vk = platform::vk;

constexpr KeyBinding key_table[] = {
    {KEYON_RIGHT, vk::RIGHT},
    {KEYON_RIGHT, vk::NUMPAD6},
    {KEYON_LEFT, vk::LEFT},
    {KEYON_LEFT, vk::NUMPAD4},
    {KEYON_UP, vk::UP},
    {KEYON_UP, vk::NUMPAD8},
    {KEYON_DOWN, vk::DOWN},
    {KEYON_DOWN, vk::NUMPAD2},
    {KEYON_DOWN, vk::NUMPAD5},
    {KEYON_S, 'S'},
    {KEYON_SPACE, vk::SPACE},
    {KEYON_Z, 'Z'},
    {KEYON_X, 'X'},
    {KEYON_Q, 'Q'},
    {KEYON_C, 'C'},
    {KEYON_1, '1'},
    {KEYON_2, '2'},
    {KEYON_3, '3'},
    {KEYON_4, '4'},
    {KEYON_SHIFT, vk::SHIFT},
    {KEYON_ESCAPE, vk::ESCAPE},
    {KEYON_RETURN, vk::RETURN},
    {KEYON_M, 'M'},
    {KEYON_D, 'D'},
    {KEYON_N, 'N'},
    {KEYON_Y, 'Y'},
    {KEYON_E, 'E'},
};

int16_t any_of(const int16_t* keyon, std::initializer_list<int> entries) {
    for (const int e : entries) {
        if (keyon[e] == 1) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

void poll_keys(int16_t* keyon, platform::Platform& plat) {
    // The loop after this one only sets flags, so without the clearing a released key would stay
    // at 1.
    for (int i = 0; i < KEYON_ENTRIES; ++i) {
        keyon[i] = 0;
    }
    for (const KeyBinding& k : key_table) {
        if (plat.key_held(k.vk)) {
            keyon[k.entry] = 1;
        }
    }
    if (any_of(keyon, {KEYON_RETURN, KEYON_S, KEYON_X, KEYON_Z, KEYON_SPACE})) {
        keyon[KEYON_ANY_ACTION] = 1;
    }
    if (any_of(keyon, {KEYON_UP, KEYON_DOWN, KEYON_RIGHT, KEYON_LEFT})) {
        keyon[KEYON_ANY_DIRECTION] = 1;
    }
    // Comes last because it is built from the two derived entries above.
    if (any_of(keyon, {KEYON_ANY_ACTION, KEYON_ANY_DIRECTION})) {
        keyon[KEYON_ANY] = 1;
    }
}

// With the word "AB", A moves the position to 1 and B to 2, where the end mark sets f. A followed
// by C writes the end mark over B, and since p itself is changed, no later key can complete the
// word.
void kakusi(char* p, int32_t* charp, int8_t c, int16_t* f) {
    if (p[*charp] == 0) {
        return;  // the word is used up, or was cut off by a wrong key
    }
    if (p[*charp] == c) {
        *charp += 1;
        if (p[*charp] == 0) {
            *f = 1;
        }
        return;
    }
    p[*charp] = 0;
}

void keys_of_every_mode(Game& g) {
    WorkRecords& r = *g.records;
    int16_t* keyon = g.keyon;
    // There is no latch here: the reset repeats on each tick while both keys are held.
    if (keyon[KEYON_E] == 1 && keyon[KEYON_SPACE] == 1) {
        r.m_timer.lap_best = NO_BEST_LAP;
        g.best_reset = true;
        sound_set(&r.sound, "QL8_BTM");
    }
    if (keyon[KEYON_M] == 1 && g.f_mkey == 0) {
        // Asked for before the setting changes: switching off, it is heard only when
        // sound comes back on.
        sound_set(&r.sound, "QL8_BTM");
        g.f_mkey = 1;
        g.f_snd = g.f_snd != 0 ? 0 : 1;
    } else if (keyon[KEYON_M] == 0) {
        g.f_mkey = 0;
    }
    if (keyon[KEYON_D] == 1 && g.f_shift == 0) {
        sound_set(&r.sound, "QL8_BTM");
        g.f_shift = 1;
        switch_display_mode(g);
    } else if (keyon[KEYON_D] == 0) {
        g.f_shift = 0;
    }
    if (keyon[KEYON_ESCAPE] == 1) {
        // The shut-down runs when the message is taken, after this tick.
        g.plat->post_message({platform::Msg::Destroy, 0});
    }
}

void full_screen_command(Game& g) {
    sound_set(&g.records->sound, "QL8_BTM");
    switch_window_or_full_screen(g);
}
