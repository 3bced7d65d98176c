// The music: the drum-pattern text "bgm.drm", opening a title and playing it eight beats
// per output block, each instrument reading its own lines of the title's block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/soundwork.h"

inline constexpr const char* BGMFILE = "bgm.drm";

// Longest music text the loader takes; the rest of a longer file is left out.
constexpr int32_t BGM_TEXT_MAX = 16 * 1024 * 1024;
// A larger file is refused unread.
constexpr size_t BGMFILE_CAP = 64 * 1024 * 1024;
// Samples per beat; eight beats make one output block.
constexpr int32_t BEAT_SAMPLES = 256;
constexpr int32_t BLOCK_BEATS = SND_BLOCK / BEAT_SAMPLES;

// A stretch of the music text, scanned by position. Every position from 0 to len can be
// read: at len and beyond the text reads as '}', the end of a block; the byte at scp[len]
// itself is a NUL, so that a word scan stops there.
struct BGMTEXT {
    const uint8_t* scp;
    int32_t len;
};

// Takes the contents of BGMFILE (null: there is none) into hgm_bgm (bgm_l bytes and a NUL);
// a missing file leaves no text.
void load_bgm(SOUNDWORK* sp, const std::vector<uint8_t>* file);
// Wipes the ring and makes title the open title with all its instruments at the block's
// start; a title not in the text changes nothing else.
void open_bgm(SOUNDWORK* sp, const char* title);
// One music step after an output tick: eight beats of every instrument, hits mixed.
void sound_play_bgm(SOUNDWORK* sp, int16_t snd_f);

// The byte at p, or '}' at the end of the text.
uint8_t lbyte(BGMTEXT scp, int32_t p);
int32_t lskip_space(BGMTEXT scp, int32_t p);
int16_t lchek_al(BGMTEXT scp, int32_t lp);
int16_t lcomp_word(BGMTEXT scp, int32_t dp, const char* sp);
// The first position after the word at p that is neither blank nor a word character.
int32_t lserch_unal(BGMTEXT scp, int32_t p);
// Position of the next occurrence of inst, following ')' back after its '('; the end of the
// text when there is none before '}' or once round the repeated section.
int32_t lserch_inst(BGMTEXT scp, int32_t p, const char* inst);
// 1 if the byte at p is a beat.
int16_t lchek_banchar(SOUNDWORK* sp, BGMTEXT scp, int32_t p);
// Reads one beat of instrument inst at *p; 1 for a hit.
int16_t lchek_bang(SOUNDWORK* sp, BGMTEXT scp, int32_t* p, const char* inst);
