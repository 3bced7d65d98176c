// The music scanner as plain scans: every search walks the text byte by byte, the way the
// music text's rules are written. The game's indexed scanner must give the same positions,
// hits, titles, instruments and warnings.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "sound/bank.h"
#include "sound/soundwork.h"

namespace reference {

// A tail of the text; positions from len on read as '}', and scp[len] is a NUL.
struct TEXT {
    const uint8_t* scp;
    int32_t len;
};

inline const char* chars(TEXT scp) {
    return reinterpret_cast<const char*>(scp.scp);
}

// Past the tail the text reads as the '}' that closes a block, so a scan that stops at '}' needs
// no length check of its own.
inline uint8_t lbyte(TEXT scp, int32_t p) {
    return p < scp.len ? scp.scp[p] : '}';
}

// The length is not looked at here: skip_space works on the raw bytes, and the NUL at scp[len] is
// what ends it.
inline int32_t lskip_space(TEXT scp, int32_t p) {
    return static_cast<int32_t>(skip_space(chars(scp) + p) - chars(scp));
}

inline int16_t lchek_al(TEXT scp, int32_t lp) {
    return chek_al(chars(scp) + lp);
}

inline int16_t lcomp_word(TEXT scp, int32_t dp, const char* sp) {
    return comp_word(chars(scp) + dp, sp);
}

// Blanks do not end the run, so words parted by blanks alone are passed as one: from 0 in "AB C @"
// the result is 5, the '@'.
inline int32_t lserch_unal(TEXT scp, int32_t p) {
    p = lskip_space(scp, p);
    while (lchek_al(scp, p) == 1) {
        p = lskip_space(scp, p + 1);
    }
    return p;
}

inline int32_t lserch_inst(TEXT scp, int32_t p, const char* inst) {
    int jumps = 0;
    p = lskip_space(scp, p);
    while (lbyte(scp, p) != '}' && lcomp_word(scp, p, inst) == 0) {
        if (lbyte(scp, p) == ')') {
            // The first ')' sends the search back to the '(' before it, to reach lines earlier in
            // the repeat. At the second one the repeat has been read without a hit; len is
            // returned, which reads as '}', and the search cannot go round for ever.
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

// A '.', a '@' and any unknown sign count as beats. So would a blank, which is why lchek_bang
// skips blanks first.
inline int16_t lchek_banchar(TEXT scp, int32_t p) {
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

// Reads one beat of inst and moves *p behind it. In "KICK @." from 0, 'K' is no beat, so the
// search finds the name at 0, the name is passed, and '@' at 5 gives 1 with *p at 6. The next call
// reads '.', giving 0 and 7.
inline int16_t lchek_bang(TEXT scp, int32_t* p, const char* inst) {
    *p = lskip_space(scp, *p);
    if (lchek_banchar(scp, *p) == 0) {
        *p = lserch_unal(scp, lserch_inst(scp, *p, inst));
    }
    switch (lbyte(scp, *p)) {
        // *p stays on the '}', so further calls give 0 again and do not leave the block.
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

// The open title as open_bgm leaves it, with the warnings it gave.
struct MUSIC {
    int32_t title_p = 0;
    char title_name[32] = {};
    int32_t inst_max = 0;
    INSTKIND inst[BGM_INSTS] = {};
    std::string warnings;
};

inline void warn(MUSIC* m, const char* what) {
    m->warnings += std::string("bgm.drm: title ") + m->title_name + ": " + what + "\n";
}

// Positions are tried byte by byte, not word by word, so the tail of a longer word matches too.
inline int32_t find_title(TEXT t, const char* title) {
    for (int32_t p = lskip_space(t, 0); p < t.len && t.scp[p] != ']'; p = lskip_space(t, p + 1)) {
        if (lcomp_word(t, p, title) == 1) {
            return p;
        }
    }
    return -1;
}

inline bool known_inst(const MUSIC& m, TEXT block, int32_t q, const char* name, bool cut) {
    for (int32_t i = 0; i < m.inst_max; ++i) {
        // A cut name is shorter than its word in the text and cannot match it there. Comparing the
        // cut copies keeps a long name from being entered again at its next line.
        if (lcomp_word(block, q, m.inst[i].name) == 1 ||
            (cut && std::strcmp(m.inst[i].name, name) == 0)) {
            return true;
        }
    }
    return false;
}

inline void find_insts(MUSIC* m, TEXT block) {
    int32_t q = 0;
    while (lbyte(block, q) != '}') {
        q = lskip_space(block, q);
        while (lbyte(block, q) != '}' && lchek_al(block, q) == 0) {
            q = lskip_space(block, q + 1);
        }
        if (lbyte(block, q) == '}') {
            break;
        }
        char name[sizeof m->inst[0].name];
        bool cut = copy_word_n(name, sizeof name, chars(block) + q) == 2;
        if (!known_inst(*m, block, q, name, cut)) {
            // Comes after known_inst, so a full table matters only when one more new name turns
            // up.
            if (m->inst_max == BGM_INSTS) {
                warn(m, "more than 16 instruments, the rest left out");
                return;
            }
            if (cut) {
                warn(m, "instrument name longer than 11 characters, cut");
            }
            INSTKIND& in = m->inst[m->inst_max];
            in.p = 0;
            std::memcpy(in.name, name, sizeof name);
            m->inst_max += 1;
        }
        q = lskip_space(block, lserch_unal(block, q));
    }
}

// open_bgm without the ring: false, and m as it was, for a title not in the text.
inline bool open_title(MUSIC* m, TEXT t, const char* title) {
    int32_t p = find_title(t, title);
    if (p == -1) {
        return false;
    }
    m->warnings.clear();
    // The name is stored before any warning, since warn puts title_name in its message.
    if (copy_word_n(m->title_name, sizeof m->title_name, chars(t) + p) == 2) {
        warn(m, "title name longer than 31 characters, cut");
    }
    m->title_p = lserch_unal(t, p);
    m->inst_max = 0;
    for (INSTKIND& in : m->inst) {
        in.name[0] = '\0';
    }
    // The length shrinks by as much as the start moves, so the block still ends at the text's NUL,
    // and its positions count from title_p.
    find_insts(m, {t.scp + m->title_p, t.len - m->title_p});
    return true;
}

}  // namespace reference
