// The sound record: the mixing ring, the effect bank, the music state and the wave output.
//
// The first part of SOUNDWORK mirrors the 1,536-byte sound bank image "ql8_snd.dat"; that
// image is read field by field (sound/bank.h), never copied over the record. Handles are
// owned buffers here.
#pragma once

#include <cstdint>
#include <memory>

#include "base/trace.h"
#include "platform/platform.h"
#include "sound/music_index.h"

constexpr int RING_BLOCKS = 64;
constexpr int SND_BLOCK = 2048;
constexpr int RING_BYTES = RING_BLOCKS * SND_BLOCK;  // 131,072
constexpr int SND_KINDS = 32;
constexpr int BGM_INSTS = 16;
constexpr int SOUND_BANK_BYTES = 1536;

// One effect of the bank.
struct SNDKIND {
    int32_t offset;  // first byte of the clip in the sample store
    int32_t length;  // bytes, 1..131,072
    int32_t block;
    int32_t mask;   // one bit, different for every effect
    char name[12];  // upper case, NUL-terminated
};

// One instrument of the open music title.
struct INSTKIND {
    int32_t p;      // read position, an offset from title_p
    char name[12];  // also the effect looked up in the bank
};

struct BGMWORK {
    std::unique_ptr<uint8_t[]> hgm_bgm;  // the whole music text
    int32_t bgm_l;                       // its length in bytes
    int32_t title_p;                     // offset of the open title's block
    char title_name[32];
    int32_t inst_max;  // 0..16
    INSTKIND inst[BGM_INSTS];
    // Outside the bank image: where the scans of hgm_bgm stop, built when it is taken.
    BGMINDEX index;
};

// One output buffer: a block of samples and its slot on the wave device.
struct WAVEBUF {
    uint8_t data[SND_BLOCK];
};

struct SOUNDWORK {
    std::unique_ptr<uint8_t[]> hgm_ringbuff;  // the ring, RING_BYTES
    const uint8_t* lpgm;                      // scratch pointer while loading the music text
    uint32_t snd_mask[RING_BLOCKS];           // per ring block, effects already started there
    int32_t pointer;                          // size of the sample store
    int32_t blk_cont;                         // next ring block to send, 0..63
    int32_t snd_cont;
    int32_t snd_hard_f;  // the wave device is open
    int32_t tr_cont;
    int32_t off_s, off_sw;
    int32_t gameover_s, gameover_sw;
    uint8_t onryou;
    int16_t bgm_f;  // music running
    int16_t gameover_f;
    int16_t snd_mark;
    int32_t area;
    int32_t snd_block;
    std::unique_ptr<uint8_t[]> hgm_snddata;  // the sample store, pointer bytes
    int32_t snd_max;                         // effects in the bank, 0..32
    uint32_t snd_mask_bit;
    SNDKIND snd[SND_KINDS];
    BGMWORK bgm;
    int32_t dumy_sw;  // silent-path tick accumulator
    int32_t dumy_s;   // silent-path tick rate, 125

    // Outside the bank image: the two output buffers and the device (the handle hw), and
    // the trace of a run that keeps one (null otherwise).
    WAVEBUF wh[2];
    platform::WaveOut* hw;
    TraceLog* trace;
};
