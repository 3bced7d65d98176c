// The music: the drum-pattern text "bgm.drm", opening a title and playing it eight beats
// per output block, each instrument reading its own lines of the title's block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/music_index.h"
#include "sound/soundwork.h"

inline constexpr const char* BGMFILE = "bgm.drm";

// Longest music text the loader takes; the rest of a longer file is left out.
constexpr int32_t BGM_TEXT_MAX = 1024 * 1024;
// A larger file is refused unread.
constexpr size_t BGMFILE_CAP = 16 * 1024 * 1024;
// Samples per beat; eight beats make one output block.
constexpr int32_t BEAT_SAMPLES = 256;
constexpr int32_t BLOCK_BEATS = SND_BLOCK / BEAT_SAMPLES;

// A tail of the music text, scanned by position. Every position from 0 to len can be read:
// at len and beyond the text reads as '}', the end of a block; the byte at scp[len] itself
// is a NUL, so that a word scan stops there. The scans look their answers up in the index of
// the whole text, in which scp starts at position at.
struct BGMTEXT {
    const uint8_t* scp;
    int32_t len;
    const BGMINDEX* ix;
    int32_t at;
};

// Takes the contents of BGMFILE (null: there is none) as the music text; a missing file
// leaves no text.
void load_bgm(SOUNDWORK* sp, const std::vector<uint8_t>* file);
// Takes the first n bytes as the music text: at most BGM_TEXT_MAX of them (the rest is left
// out with a message), copied into hgm_bgm with a NUL behind them, and indexed.
void take_bgm_text(SOUNDWORK* sp, const uint8_t* bytes, size_t n);
// The whole music text, and the open title's block (positions from title_p on).
BGMTEXT whole_text(const SOUNDWORK* sp);
BGMTEXT title_block(const SOUNDWORK* sp);
// Wipes the ring and makes title the open title with all its instruments at the block's
// start; a title not in the text changes nothing else.
void open_bgm(SOUNDWORK* sp, const char* title);
// One music step after an output tick: eight beats of every instrument, hits mixed.
void sound_play_bgm(SOUNDWORK* sp, int16_t snd_f);

// The byte at p, or '}' at the end of the text.
uint8_t lbyte(BGMTEXT scp, int32_t p);
int32_t lskip_space(BGMTEXT scp, int32_t p);
int16_t lchek_al(BGMTEXT scp, int32_t lp);
// The first position after the word at p that is neither blank nor a word character.
int32_t lserch_unal(BGMTEXT scp, int32_t p);
// Position of the next occurrence of inst, following ')' back after its '('; the end of the
// text when there is none before '}' or once round the repeated section.
int32_t lserch_inst(BGMTEXT scp, int32_t p, const char* inst);
// 1 if the byte at p is a beat.
int16_t lchek_banchar(SOUNDWORK* sp, BGMTEXT scp, int32_t p);
// Reads one beat of instrument inst at *p; 1 for a hit.
int16_t lchek_bang(SOUNDWORK* sp, BGMTEXT scp, int32_t* p, const char* inst);
