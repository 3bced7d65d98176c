// The sound-effect bank: the bank record image "ql8_snd.dat" and the sample store
// "ql8_wav.dat", the name rules shared with the music text, the lookup by name and the
// mixing of a clip into the ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/soundwork.h"

inline constexpr const char* SOUNDFILE = "ql8_snd.dat";
inline constexpr const char* WAVFILE = "ql8_wav.dat";

// Largest sample store the loader accepts.
constexpr int32_t SND_STORE_MAX = 16 * 1024 * 1024;
// Larger files than these are refused unread: no real bank or store comes near.
constexpr size_t SOUNDFILE_CAP = 1024 * 1024;
constexpr size_t WAVFILE_CAP = 64 * 1024 * 1024;

// Takes the bank record image from the contents of SOUNDFILE (null: there is none):
// pointer, blk_cont, snd_max and the first snd_max effects. What cannot be played safely is
// reported on standard error and left out: snd_max is held to 0..32, a bad blk_cont or pointer
// becomes 0, and a bad effect keeps its place and mask but gets no name and no length, so it is
// never found. The music fields are not taken from the image: no title is open.
void read_snd_bank(SOUNDWORK* sp, const std::vector<uint8_t>* file);
// Allocates the sample store of pointer bytes, all 0x80, and copies the contents of WAVFILE
// (null: there is none) into it.
void read_snd_store(SOUNDWORK* sp, const std::vector<uint8_t>* file);

// Blanks are space, tab, LF and CR; word characters are ASCII letters, digits and '_'.
int16_t chek_al(const char* p);
const char* skip_space(const char* p);
// Copies the word at sp (after blanks) to dp in upper case, NUL-terminated; 0 if there is
// no word. dp must hold the word and its NUL.
int16_t copy_word(char* dp, const char* sp);
// As copy_word, but keeps at most size - 1 characters; returns 2 when the word was cut.
int16_t copy_word_n(char* dp, size_t size, const char* sp);
// 1 if the words at dp and sp are equal: case-sensitive, blanks before and inside skipped,
// neither side may go on with a word character.
int16_t comp_word(const char* dp, const char* sp);

// Index of the effect called name, or -1.
int32_t serch_snd(const SOUNDWORK* sp, const char* name);
// Mixes the whole clip name into the ring from 256 * period samples after the start of
// block blk_cont, wrapping at the ring's end; 1 if mixed, 0 for an unknown name.
int16_t sound_add(SOUNDWORK* sp, int32_t period, const char* name);
// Starts effect name at the next block sent, once per block; 1 if the name exists.
int16_t sound_set(SOUNDWORK* sp, const char* name);
