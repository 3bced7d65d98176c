/*
 * Times and draws one banner at a time, with ready ahead of retry and retry ahead of record in
 * both move_mes and prn_mes. Those three flags pick the banner, while f_flash, flipped by
 * move_mes, decides whether prn_mes draws it at all. init_mes has to come first, since it sets the
 * rates the steps use.
 */
#include "race/message.h"

#include "graphics/blit.h"
#include "graphics/frame.h"
#include "race/timer.h"

namespace {

// A banner's rectangle on the sheet and its top-left corner in the visible picture.
struct Banner {
    int sx, sy, xwide, yhight, dx, dy;
};

constexpr Banner READY = {12, 3, 174, 46, 73, 92};
constexpr Banner RETRY = {16, 51, 168, 90, 76, 70};
constexpr Banner RECORD = {2, 143, 196, 93, 62, 69};

void blink(MESSAGEWORK* mp, double t) {
    // At s = 0.16 and t = 1 the seventh call reaches 1.12, flips f_flash and carries 0.12 over, so
    // the blink keeps its average pace.
    mp->sw += mp->s * t;
    if (mp->sw >= 1.0) {
        mp->sw -= 1.0;
        mp->f_flash = mp->f_flash == 0 ? 1 : 0;
    }
}

void put_banner(WGBITMAP* wgp, const MESSAGEWORK* mp, const Banner& b) {
    PutNum(wgp, b.dx + VIEW_X, b.dy + VIEW_Y, &mp->mes_chr, b.sx, b.sy, b.xwide, b.yhight);
}

}  // namespace

void init_mes(MESSAGEWORK* mp) {
    mp->f_ready = 0;
    mp->f_retry = 0;
    mp->f_record = 0;
    mp->f_flash = 0;
    mp->f_play = 0;
    mp->f_coas = 0;
    mp->sw = 0.0;
    mp->rsw = 0.0;
    mp->tsw = 0.0;
    mp->ssw = 0.0;
    mp->s = 0.16;
    mp->rs = 0.04;
    mp->ts = 0.0015;
    mp->ss = 0.00015;
}

// Only the active banner blinks; NEW RECORD! ages only while it is the one shown.
void move_mes(MESSAGEWORK* mp, const TIMERWORK* tp) {
    const double t = tp->t_fact;
    if (mp->f_ready != 0 || mp->f_retry != 0) {
        blink(mp, t);
    } else if (mp->f_record != 0) {
        blink(mp, t);
        // At 0.04 per unit of t the banner lasts about 25 units.
        mp->rsw += mp->rs * t;
        if (mp->rsw >= 1.0) {
            mp->rsw = 0.0;
            mp->f_record = 0;
        }
    }
}

void prn_mes(WGBITMAP* wgp, const MESSAGEWORK* mp) {
    if (mp->f_flash == 0) {
        return;
    }
    if (mp->f_ready != 0) {
        put_banner(wgp, mp, READY);
    } else if (mp->f_retry != 0) {
        put_banner(wgp, mp, RETRY);
    } else if (mp->f_record != 0) {
        put_banner(wgp, mp, RECORD);
    }
}
