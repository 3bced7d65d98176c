// The key table: one signed 16-bit entry per key the game reads, 1 while it is held,
// refreshed once per tick; entries 15, 17 and 18 are derived from the others.
#pragma once

constexpr int KEYON_ENTRIES = 25;

enum KeyEntry : int {
    KEYON_RIGHT = 0,
    KEYON_LEFT = 1,
    KEYON_UP = 2,
    KEYON_DOWN = 3,
    KEYON_S = 4,
    KEYON_SPACE = 5,
    KEYON_Z = 6,
    KEYON_X = 7,
    KEYON_Q = 8,
    KEYON_C = 9,
    KEYON_1 = 10,
    KEYON_2 = 11,
    KEYON_3 = 12,
    KEYON_4 = 13,
    KEYON_SHIFT = 14,
    KEYON_ANY_ACTION = 15,
    KEYON_ESCAPE = 16,
    KEYON_ANY = 17,
    KEYON_ANY_DIRECTION = 18,
    KEYON_RETURN = 19,
    KEYON_M = 20,
    KEYON_D = 21,
    KEYON_N = 22,
    KEYON_Y = 23,
    KEYON_E = 24,
};
