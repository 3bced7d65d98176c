// The wave output: the mixing ring of 64 blocks, the block routines that copy, clear and
// add samples, and the per-frame output step.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "sound/soundwork.h"

// 0x80 is silence in unsigned 8-bit samples.
constexpr uint32_t SILENCE_WORD = 0x80808080;
// The silent path ticks when dumy_sw reaches this.
constexpr int32_t DUMY_LIMIT = 1000;

// Stores fill into each of the bytes / 4 words of dst.
void SNDCLEAR(uint8_t* dst, int32_t bytes, uint32_t fill);
// For each of the bytes / 4 words: dst word = src word, then src word = fill.
void COPYSOUNDBLK(uint8_t* dst, uint8_t* src, int32_t bytes, uint32_t fill);
// Adds each clip byte (a signed offset from silence) to the unsigned ring sample under it,
// held at 0 and 255 instead of folding over.
void ADDSOUNDBLK(uint8_t* dst, const uint8_t* src, int32_t count);

// Fills the whole ring with silence; blk_cont and snd_mask stay.
void sound_clear(SOUNDWORK* sp);
// The per-frame output step; snd_f is snd_hard_f AND the player's sound setting. Returns 1
// when output advanced (an output tick), else 0.
int16_t sound_out(SOUNDWORK* sp, int16_t snd_f);
