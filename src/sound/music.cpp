#include "sound/music.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/trace.h"
#include "sound/bank.h"
#include "sound/output.h"

namespace {

const char* chars(BGMTEXT scp) {
    return reinterpret_cast<const char*>(scp.scp);
}

BGMTEXT whole_text(const SOUNDWORK* sp) {
    static const uint8_t no_text[1] = {0};
    if (sp->bgm.hgm_bgm == nullptr) {
        return {no_text, 0};
    }
    return {sp->bgm.hgm_bgm.get(), sp->bgm.bgm_l};
}

// Positions inside a title's block count from its first byte.
BGMTEXT title_block(const SOUNDWORK* sp) {
    BGMTEXT t = whole_text(sp);
    return {t.scp + sp->bgm.title_p, t.len - sp->bgm.title_p};
}

void bgm_warning(const char* title, const char* what) {
    std::fprintf(stderr, "%s: title %s: %s\n", BGMFILE, title, what);
}

// Position of the title's name in the text, or -1 when the search reaches ']' or the end.
// Every non-blank byte is tried, so a title matches the tail of a longer word.
int32_t find_title(BGMTEXT t, const char* title) {
    for (int32_t p = lskip_space(t, 0); p < t.len && t.scp[p] != ']'; p = lskip_space(t, p + 1)) {
        if (lcomp_word(t, p, title) == 1) {
            return p;
        }
    }
    return -1;
}

// A name cut to the field no longer equals its word, so a cut name is also compared cut.
bool known_inst(const BGMWORK* bgm, BGMTEXT block, int32_t q, const char* name, bool cut) {
    for (int32_t i = 0; i < bgm->inst_max; ++i) {
        if (lcomp_word(block, q, bgm->inst[i].name) == 1 ||
            (cut && std::strcmp(bgm->inst[i].name, name) == 0)) {
            return true;
        }
    }
    return false;
}

// Every word of the block names an instrument, numbered in order of first appearance.
void find_insts(BGMWORK* bgm, BGMTEXT block) {
    int32_t q = 0;
    while (lbyte(block, q) != '}') {
        q = lskip_space(block, q);
        while (lbyte(block, q) != '}' && lchek_al(block, q) == 0) {
            q = lskip_space(block, q + 1);
        }
        if (lbyte(block, q) == '}') {
            break;
        }
        char name[sizeof bgm->inst[0].name];
        bool cut = copy_word_n(name, sizeof name, chars(block) + q) == 2;
        if (!known_inst(bgm, block, q, name, cut)) {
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
            bgm->inst_max += 1;
        }
        q = lskip_space(block, lserch_unal(block, q));
    }
}

}  // namespace

void load_bgm(SOUNDWORK* sp, const std::vector<uint8_t>* file) {
    BGMWORK& bgm = sp->bgm;
    bgm.hgm_bgm.reset();
    bgm.bgm_l = 0;
    if (file == nullptr) {
        return;
    }
    size_t length = file->size();
    if (length > static_cast<size_t>(BGM_TEXT_MAX)) {
        std::fprintf(stderr, "%s: longer than %d bytes, the rest left out\n", BGMFILE,
                     BGM_TEXT_MAX);
        length = BGM_TEXT_MAX;
    }
    bgm.bgm_l = static_cast<int32_t>(length);
    // One NUL behind the text ends every word scan inside the allocation.
    bgm.hgm_bgm = std::make_unique<uint8_t[]>(length + 1);
    sp->lpgm = bgm.hgm_bgm.get();
    std::copy(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(length),
              bgm.hgm_bgm.get());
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
    return static_cast<int32_t>(skip_space(chars(scp) + p) - chars(scp));
}

int16_t lchek_al(BGMTEXT scp, int32_t lp) {
    return chek_al(chars(scp) + lp);
}

int16_t lcomp_word(BGMTEXT scp, int32_t dp, const char* sp) {
    return comp_word(chars(scp) + dp, sp);
}

int32_t lserch_unal(BGMTEXT scp, int32_t p) {
    p = lskip_space(scp, p);
    while (lchek_al(scp, p) == 1) {
        p = lskip_space(scp, p + 1);
    }
    return p;
}

int32_t lserch_inst(BGMTEXT scp, int32_t p, const char* inst) {
    int jumps = 0;
    p = lskip_space(scp, p);
    while (lbyte(scp, p) != '}' && lcomp_word(scp, p, inst) == 0) {
        if (lbyte(scp, p) == ')') {
            // The second jump back covers the same stretch as the first: the name is not
            // in the repeated section and the instrument has ended.
            if (++jumps == 2) {
                return scp.len;
            }
            while (p > 0 && lbyte(scp, p) != '(') {
                --p;
            }
        }
        p = lskip_space(scp, p + 1);
    }
    return p;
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
