/*
 * Turns the contents of two files into a checked effect table and a sample store, and mixes clips
 * from them into the ring. The bank has to be read before the store, because its pointer field
 * sets the store's size. Bad fields are replaced while loading, so the mixing code uses an
 * effect's offset and length without testing them again. A request enters at sound_set, which
 * holds back repeats within a block, and goes on to sound_add; the music step calls sound_add
 * directly, once per hit.
 */
#include "sound/bank.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/le_bytes.h"
#include "base/trace.h"
#include "platform/log.h"
#include "sound/output.h"

namespace {

// Where the used fields lie in the bank record image.
constexpr int BANK_POINTER = 264;
constexpr int BANK_BLK_CONT = 268;
constexpr int BANK_SND_MAX = 320;
constexpr int BANK_SND = 328;
// Four 32-bit fields and the 12-byte name, 16 + 12; effect 2 therefore starts at 328 + 2 * 28 =
// 384.
constexpr int BANK_SND_BYTES = 28;

void bank_warning(const char* what) {
    platform::log_printf("%s: %s", SOUNDFILE, what);
}

// Reads the first snd_max effects of the table as stored.
void read_snd_table(SOUNDWORK* sp, const uint8_t* image) {
    // Entries from snd_max on stay all zero, whatever an earlier load left there.
    std::memset(sp->snd, 0, sizeof sp->snd);
    for (int32_t i = 0; i < sp->snd_max; ++i) {
        const uint8_t* e = image + BANK_SND + BANK_SND_BYTES * i;
        SNDKIND& k = sp->snd[i];
        k.offset = read_le32(e);
        k.length = read_le32(e + 4);
        k.block = read_le32(e + 8);
        k.mask = read_le32(e + 12);
        std::memcpy(k.name, e + 16, sizeof k.name);
    }
}

// Why effect k cannot be played safely from a store of pointer bytes, or null.
const char* snd_fault(const SNDKIND& k, int32_t pointer, char* why, size_t why_size) {
    // Tested first because comp_word runs through a name until it meets a non-word byte, and the
    // NUL is what stops it inside the field.
    if (std::memchr(k.name, 0, sizeof k.name) == nullptr) {
        return "its name has no end within 12 bytes";
    }
    // A clip no longer than the ring wraps at most once, which the two-part mix in sound_add
    // relies on.
    if (k.length < 1 || k.length > RING_BYTES) {
        std::snprintf(why, why_size, "length %d out of 1..%d", k.length, RING_BYTES);
        return why;
    }
    // The sum is taken in 64 bits, since a large offset plus the length could overflow 32 bits and
    // slip past the test.
    if (k.offset < 0 || static_cast<int64_t>(k.offset) + k.length > pointer) {
        std::snprintf(why, why_size, "clip of %d bytes at %d outside the %d-byte sample store",
                      k.length, k.offset, pointer);
        return why;
    }
    return nullptr;
}

// A rejected effect keeps its place and mask bit, but with no name it is never found.
void check_snd_table(SOUNDWORK* sp) {
    for (int32_t i = 0; i < sp->snd_max; ++i) {
        SNDKIND& k = sp->snd[i];
        char why[96];
        const char* fault = snd_fault(k, sp->pointer, why, sizeof why);
        if (fault != nullptr) {
            char line[160];
            std::snprintf(line, sizeof line, "effect %d: %s, left out", i, fault);
            bank_warning(line);
            k.offset = 0;
            k.length = 0;
            k.name[0] = '\0';
        }
    }
}

// The replacement is passed separately from the limits, so a caller can choose between the nearest
// limit and a neutral 0.
int32_t checked_field(int32_t v, int32_t lo, int32_t hi, int32_t taken, const char* what) {
    if (v >= lo && v <= hi) {
        return v;
    }
    char line[128];
    std::snprintf(line, sizeof line, "%s %d out of %d..%d, taken as %d", what, v, lo, hi, taken);
    bank_warning(line);
    return taken;
}

// The music fields of the image are left over from whoever wrote it: no title is open.
void close_title(BGMWORK* bgm) {
    bgm->title_p = 0;
    bgm->title_name[0] = '\0';
    bgm->inst_max = 0;
    for (INSTKIND& in : bgm->inst) {
        in.p = 0;
        in.name[0] = '\0';
    }
}

}  // namespace

// Without a file only the title is closed; pointer, blk_cont and the effect table keep the values
// they had.
void read_snd_bank(SOUNDWORK* sp, const std::vector<uint8_t>* file) {
    close_title(&sp->bgm);
    if (file == nullptr) {
        return;
    }
    // A shorter file leaves the rest of the image zero; a longer one's excess is ignored.
    uint8_t image[SOUND_BANK_BYTES] = {};
    std::copy_n(file->begin(), std::min(file->size(), sizeof image), image);
    sp->pointer =
        checked_field(read_le32(image + BANK_POINTER), 0, SND_STORE_MAX, 0, "sample store size");
    sp->blk_cont =
        checked_field(read_le32(image + BANK_BLK_CONT), 0, RING_BLOCKS - 1, 0, "first block");
    int32_t snd_max = read_le32(image + BANK_SND_MAX);
    // The count goes to its nearest limit: -5 becomes 0 and 40 becomes 32, so a too large count
    // still gives the first 32 effects.
    sp->snd_max =
        checked_field(snd_max, 0, SND_KINDS, snd_max < 0 ? 0 : SND_KINDS, "number of effects");
    read_snd_table(sp, image);
    check_snd_table(sp);
}

void read_snd_store(SOUNDWORK* sp, const std::vector<uint8_t>* file) {
    const size_t pointer = static_cast<size_t>(sp->pointer);
    sp->hgm_snddata = std::make_unique<uint8_t[]>(pointer);
    std::memset(sp->hgm_snddata.get(), 0x80, pointer);
    if (file == nullptr) {
        return;
    }
    // Bytes a shorter file does not reach keep 0x80; a longer file's excess is ignored.
    std::copy_n(file->begin(), std::min(file->size(), pointer), sp->hgm_snddata.get());
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

int16_t chek_al(const char* p) {
    return is_word(*p) ? 1 : 0;
}

const char* skip_space(const char* p) {
    while (is_blank(*p)) {
        ++p;
    }
    return p;
}

// Returns 0 with dp untouched if there is no word, 1 for a whole word, 2 for a cut one. With size
// 12, a 14-letter word leaves 11 letters and the NUL. size must be at least 1, as the NUL is
// written in any case.
int16_t copy_word_n(char* dp, size_t size, const char* sp) {
    sp = skip_space(sp);
    if (!is_word(*sp)) {
        return 0;
    }
    size_t n = 0;
    for (; is_word(*sp) && n + 1 < size; ++sp, ++n) {
        char c = *sp;
        dp[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    dp[n] = '\0';
    // A word character still waiting here means that the size, not the word's end, stopped the
    // loop.
    return is_word(*sp) ? 2 : 1;
}

int16_t copy_word(char* dp, const char* sp) {
    return copy_word_n(dp, SIZE_MAX, sp) != 0 ? 1 : 0;
}

// Because blanks are skipped after every matched character, "KICK 2" equals "KICK2", while "KICK"
// against "KICK2" fails on the leftover digit. An empty name equals nothing, not even another
// empty one.
int16_t comp_word(const char* dp, const char* sp) {
    dp = skip_space(dp);
    sp = skip_space(sp);
    if (!is_word(*dp) || !is_word(*sp)) {
        return 0;
    }
    while (is_word(*dp) && is_word(*sp) && *dp == *sp) {
        dp = skip_space(dp + 1);
        sp = skip_space(sp + 1);
    }
    return (!is_word(*dp) && !is_word(*sp)) ? 1 : 0;
}

// If two effects share a name, the lower index wins.
int32_t serch_snd(const SOUNDWORK* sp, const char* name) {
    for (int32_t i = 0; i < sp->snd_max; ++i) {
        if (comp_word(name, sp->snd[i].name) == 1) {
            return i;
        }
    }
    return -1;
}

int16_t sound_add(SOUNDWORK* sp, int32_t period, const char* name) {
    int32_t id = serch_snd(sp, name);
    if (id == -1) {
        return 0;
    }
    // With blocks of 2048 samples, block 2 and period 3 give 2 * 2048 + 3 * 256 = 4864.
    int32_t d_top = SND_BLOCK * sp->blk_cont + 256 * period;
    if (sp->hgm_ringbuff == nullptr || sp->hgm_snddata == nullptr || d_top < 0 ||
        d_top >= RING_BYTES) {
        return 0;
    }
    int32_t l = sp->snd[id].length;
    uint8_t* ring = sp->hgm_ringbuff.get();
    const uint8_t* clip = sp->hgm_snddata.get() + sp->snd[id].offset;
    if (d_top + l <= RING_BYTES) {
        ADDSOUNDBLK(ring + d_top, clip, l);
    } else {
        // The part past the ring's end goes to its start: a 300-byte clip starting 100 bytes
        // before the end gives l_blk2 = 200 and l_blk1 = 100.
        int32_t l_blk2 = d_top + l - RING_BYTES;
        int32_t l_blk1 = l - l_blk2;
        ADDSOUNDBLK(ring + d_top, clip, l_blk1);
        ADDSOUNDBLK(ring, clip + l_blk1, l_blk2);
    }
    return 1;
}

int16_t sound_set(SOUNDWORK* sp, const char* name) {
    trace_event(sp->trace, "req", name);
    int32_t id = serch_snd(sp, name);
    if (id == -1) {
        return 0;
    }
    uint32_t mask = static_cast<uint32_t>(sp->snd[id].mask);
    // Effects that share a mask bit exclude each other within a block, and the first one requested
    // wins. A mask of 0 never blocks, so such an effect is mixed on each request.
    if ((sp->snd_mask[sp->blk_cont] & mask) == 0) {
        sp->snd_mask[sp->blk_cont] |= mask;
        if (sound_add(sp, 0, name) == 1) {
            trace_event(sp->trace, "sound", name);
        }
    }
    // Also 1 when the mask held the effect back or sound_add mixed nothing; only an unknown name
    // gives 0.
    return 1;
}
