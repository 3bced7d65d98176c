#include "sound/music.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/trace.h"
#include "platform/log.h"
#include "sound/bank.h"
#include "sound/music_index.h"
#include "sound/output.h"

namespace {

const char* chars(BGMTEXT scp) {
    return reinterpret_cast<const char*>(scp.scp);
}

void bgm_warning(const char* title, const char* what) {
    platform::log_printf("%s: title %s: %s", BGMFILE, title, what);
}

// Position of the title's name in the text, or -1 when the search reaches ']' or the end.
// Every non-blank byte is tried, so a title matches the tail of a longer word: the first
// position of the title's tail, if it lies before the first ']'.
int32_t find_title(BGMTEXT t, const char* title) {
    int32_t node = name_node(*t.ix, title);
    int32_t p = next_tail(*t.ix, node, 0);
    return p < t.ix->title_end ? p : -1;
}

// A name cut to the field no longer equals its word, so a cut name is also compared cut.
// The word at q equals an instrument's name when its whole tail is the name's node.
bool known_inst(const BGMWORK* bgm, const int32_t* inst_node, int32_t q_node, const char* name,
                bool cut) {
    for (int32_t i = 0; i < bgm->inst_max; ++i) {
        if (inst_node[i] == q_node || (cut && std::strcmp(bgm->inst[i].name, name) == 0)) {
            return true;
        }
    }
    return false;
}

// The words discovery looks at: each word whose key no earlier word of the block has had,
// and each later word of a key that stayed unknown after its word was taken as an
// instrument (a name copied short of its word, or in upper case). Every other word repeats
// a key that is known, so it adds nothing.
struct INSTSCAN {
    int32_t first;  // the block's first word
    int32_t end;    // the word after its last
    int32_t again[BGM_INSTS];
    int32_t agains;
};

// The next word to look at from word w on, with *slot its entry in again or -1.
int32_t next_inst_word(const BGMINDEX& ix, const INSTSCAN& scan, int32_t w, int32_t* slot) {
    int32_t next = next_fresh_word(ix, w, scan.first);
    *slot = -1;
    for (int32_t a = 0; a < scan.agains; ++a) {
        if (scan.again[a] < next) {
            next = scan.again[a];
            *slot = a;
        }
    }
    return next;
}

// Every word of the block names an instrument, numbered in order of first appearance.
void find_insts(BGMWORK* bgm, BGMTEXT block) {
    const BGMINDEX& ix = *block.ix;
    INSTSCAN scan{word_from(ix, block.at), word_from(ix, close_from(ix, block.at)), {}, 0};
    int32_t inst_node[BGM_INSTS];
    int32_t slot;
    for (int32_t w = next_inst_word(ix, scan, scan.first, &slot); w < scan.end;
         w = next_inst_word(ix, scan, w + 1, &slot)) {
        const int32_t q_node = ix.word_node[w];
        char name[sizeof bgm->inst[0].name];
        bool cut = copy_word_n(name, sizeof name, chars(block) + ix.word_at[w] - block.at) == 2;
        if (!known_inst(bgm, inst_node, q_node, name, cut)) {
            if (bgm->inst_max == BGM_INSTS) {
                bgm_warning(bgm->title_name, "more than 16 instruments, the rest left out");
                return;
            }
            if (cut) {
                bgm_warning(bgm->title_name, "instrument name longer than 11 characters, cut");
            }
            INSTKIND& in = bgm->inst[bgm->inst_max];
            in.p = 0;
            std::memcpy(in.name, name, sizeof name);
            inst_node[bgm->inst_max] = name_node(ix, in.name);
            bgm->inst_max += 1;
        }
        const bool unknown = !known_inst(bgm, inst_node, q_node, name, cut);
        if (slot >= 0 && unknown) {
            scan.again[slot] = ix.word_next_same[w];
        } else if (slot >= 0) {
            scan.again[slot] = scan.again[--scan.agains];
        } else if (unknown) {
            scan.again[scan.agains++] = ix.word_next_same[w];
        }
    }
}

// The first position from x on where a search for node stops: its tail, ')' or '}'.
int32_t line_stop(const BGMINDEX& ix, int32_t node, int32_t x) {
    return std::min(ix.stop_to[x], next_tail(ix, node, x));
}

const BGMINDEX& no_text_index() {
    static const uint8_t no_text[1] = {0};
    static const BGMINDEX ix = build_bgm_index(no_text, 0);
    return ix;
}

}  // namespace

void load_bgm(SOUNDWORK* sp, const std::vector<uint8_t>* file) {
    BGMWORK& bgm = sp->bgm;
    bgm.hgm_bgm.reset();
    bgm.bgm_l = 0;
    bgm.index = BGMINDEX{};
    if (file == nullptr) {
        return;
    }
    take_bgm_text(sp, file->data(), file->size());
}

void take_bgm_text(SOUNDWORK* sp, const uint8_t* bytes, size_t n) {
    BGMWORK& bgm = sp->bgm;
    if (n > static_cast<size_t>(BGM_TEXT_MAX)) {
        platform::log_printf("%s: longer than %d bytes, the rest left out", BGMFILE, BGM_TEXT_MAX);
        n = BGM_TEXT_MAX;
    }
    bgm.bgm_l = static_cast<int32_t>(n);
    // One NUL behind the text ends every word scan inside the allocation.
    bgm.hgm_bgm = std::make_unique<uint8_t[]>(n + 1);
    sp->lpgm = bgm.hgm_bgm.get();
    std::copy(bytes, bytes + n, bgm.hgm_bgm.get());
    bgm.index = build_bgm_index(bgm.hgm_bgm.get(), bgm.bgm_l);
}

BGMTEXT whole_text(const SOUNDWORK* sp) {
    if (sp->bgm.hgm_bgm == nullptr) {
        static const uint8_t no_text[1] = {0};
        return {no_text, 0, &no_text_index(), 0};
    }
    return {sp->bgm.hgm_bgm.get(), sp->bgm.bgm_l, &sp->bgm.index, 0};
}

// Positions inside a title's block count from its first byte.
BGMTEXT title_block(const SOUNDWORK* sp) {
    BGMTEXT t = whole_text(sp);
    return {t.scp + sp->bgm.title_p, t.len - sp->bgm.title_p, t.ix, sp->bgm.title_p};
}

void open_bgm(SOUNDWORK* sp, const char* title) {
    sound_clear(sp);
    BGMTEXT t = whole_text(sp);
    int32_t p = find_title(t, title);
    if (p == -1) {
        return;
    }
    BGMWORK& bgm = sp->bgm;
    if (copy_word_n(bgm.title_name, sizeof bgm.title_name, chars(t) + p) == 2) {
        bgm_warning(bgm.title_name, "title name longer than 31 characters, cut");
    }
    bgm.title_p = lserch_unal(t, p);
    bgm.inst_max = 0;
    for (INSTKIND& in : bgm.inst) {
        in.name[0] = '\0';
    }
    find_insts(&bgm, title_block(sp));
}

void sound_play_bgm(SOUNDWORK* sp, int16_t snd_f) {
    if (sp->snd_hard_f == 0 || snd_f == 0 || sp->bgm_f == 0) {
        return;
    }
    BGMTEXT block = title_block(sp);
    for (int32_t j = 0; j < BLOCK_BEATS; ++j) {
        for (int32_t i = 0; i < sp->bgm.inst_max; ++i) {
            INSTKIND& in = sp->bgm.inst[i];
            if (lchek_bang(sp, block, &in.p, in.name) == 1 && sound_add(sp, j, in.name) == 1) {
                trace_music_hit(sp->trace);
            }
        }
    }
}

uint8_t lbyte(BGMTEXT scp, int32_t p) {
    return p < scp.len ? scp.scp[p] : '}';
}

int32_t lskip_space(BGMTEXT scp, int32_t p) {
    return scp.ix->skip_to[scp.at + p] - scp.at;
}

int16_t lchek_al(BGMTEXT scp, int32_t lp) {
    return chek_al(chars(scp) + lp);
}

int32_t lserch_unal(BGMTEXT scp, int32_t p) {
    return scp.ix->unal_to[scp.at + p] - scp.at;
}

// Every non-blank byte is tried, so the search stops at the first of the name's tails, ')'
// and '}' from p on.
int32_t lserch_inst(BGMTEXT scp, int32_t p, const char* inst) {
    const BGMINDEX& ix = *scp.ix;
    int32_t q = ix.skip_to[scp.at + p];
    if (lbyte(scp, q - scp.at) == '}') {
        return q - scp.at;
    }
    const int32_t node = name_node(ix, inst);
    q = line_stop(ix, node, q);
    if (lbyte(scp, q - scp.at) == ')') {
        // Back after the nearest '(' before, or after the block's first byte. The second
        // jump back would cover the same stretch as the first: the name is not in the
        // repeated section and the instrument has ended.
        q = line_stop(ix, node, std::max(ix.open_of[q], scp.at) + 1);
        if (lbyte(scp, q - scp.at) == ')') {
            return scp.len;
        }
    }
    return q - scp.at;
}

int16_t lchek_banchar(SOUNDWORK* /*sp*/, BGMTEXT scp, int32_t p) {
    if (lchek_al(scp, p) == 1) {
        return 0;
    }
    switch (lbyte(scp, p)) {
        case '}':
        case '{':
        case ')':
        case '(':
        case '+':
        case '-':
            return 0;
        default:
            return 1;
    }
}

int16_t lchek_bang(SOUNDWORK* sp, BGMTEXT scp, int32_t* p, const char* inst) {
    *p = lskip_space(scp, *p);
    if (lchek_banchar(sp, scp, *p) == 0) {
        *p = lserch_unal(scp, lserch_inst(scp, *p, inst));
    }
    switch (lbyte(scp, *p)) {
        case '}':
            return 0;
        case '@':
            *p += 1;
            return 1;
        default:
            *p += 1;
            return 0;
    }
}
