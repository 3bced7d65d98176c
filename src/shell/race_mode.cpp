/*
 * Prepares a race and advances it by one frame: keys and clock first, then the craft, then the
 * course, whose lap events set flags in the message record, and the drawing last. Those flags,
 * f_ready, f_play, f_coas and f_retry, carry the state of the race from frame to frame. Leaving
 * the race only writes g.mode and g.s_mode, so the frame in progress still runs to its end and the
 * title screen starts with the next one.
 */
#include "shell/race_mode.h"

#include "graphics/blit.h"
#include "shell/game.h"
#include "shell/keys.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "world/course.h"
#include "world/tunnel.h"

namespace {

bool stands_still(const PLAYERWORK& player) {
    // An exact comparison: any remaining speed, however small, counts as moving.
    return player.s_v == 0.0;
}

void leave_for_title(Game& g) {
    g.mode = MODE_TITLE;
    g.s_mode = SMODE_INIT;
}

void answer_retry(Game& g) {
    WorkRecords& r = *g.records;
    if (r.mes.f_retry != 0 && g.keyon[KEYON_N] == 1) {
        leave_for_title(g);
    }
    if (r.mes.f_retry != 0 && g.keyon[KEYON_Y] == 1) {
        r.mes.f_retry = 0;
        sound_set(&r.sound, "QL8_BTM");
    }
}

void react_to_lap_events(Game& g, uint32_t events) {
    WorkRecords& r = *g.records;
    if ((events & MSCR_BEST) != 0) {
        r.mes.f_record = 1;
        sound_set(&r.sound, "QL8_CON");
    }
    if ((events & MSCR_GOAL) != 0) {
        r.mes.f_play = 1;
        r.mes.f_coas = 0;
        sound_set(&r.sound, "QL8_GOL");
    }
    // Tested after the goal, so when one frame brings both events f_coas ends at 1 and the next
    // timed lap is running.
    if ((events & MSCR_START) != 0) {
        r.mes.f_coas = 1;
        sound_set(&r.sound, "QL8_STT");
    }
}

// RETRY? comes up at once when the craft stops after a finished lap, or after a long
// standstill during a timed lap.
void standstill_test(MESSAGEWORK& mes, const PLAYERWORK& player, double t) {
    if (mes.f_coas == 0) {
        // Outside a timed lap f_retry follows the craft directly, so moving off withdraws the
        // question. While f_play is still 0 it is left alone.
        if (mes.f_play != 0) {
            mes.f_retry = stands_still(player) ? 1 : 0;
        }
        return;
    }
    if (!stands_still(player)) {
        mes.tsw = 0.0;
        mes.f_retry = 0;
    } else if (mes.f_retry == 0) {
        // Collects a share of the allowed wait in each frame: at ts * t = 0.25 the fourth standing
        // frame reaches 1.0. Movement before that starts the count again.
        mes.tsw += mes.ts * t;
        if (mes.tsw >= 1.0) {
            mes.tsw -= 1.0;
            mes.f_retry = 1;
        }
    }
}

void retry_time_out(Game& g, double t) {
    MESSAGEWORK& mes = g.records->mes;
    if (mes.f_retry == 0) {
        mes.ssw = 0.0;
        return;
    }
    mes.ssw += mes.ss * t;
    if (mes.ssw >= 1.0) {
        leave_for_title(g);
    }
}

void draw_race(Game& g) {
    WorkRecords& r = *g.records;
    // Painted from back to front: what comes later covers what is already in the buffer.
    copy_backdrop(&g.wgbtmsi, &r.player);
    print_tunnel(&g.wgbtmsi, &r.ring, &r.player);
    prn_time(&g.wgbtmsi, &r.m_timer);
    prn_mes(&g.wgbtmsi, &r.mes);
    prn_powv(&g.wgbtmsi, &r.player);
}

}  // namespace

void start_music(Game& g, const char* title) {
    SOUNDWORK& sound = g.records->sound;
    sound.bgm_f = 1;
    sound.onryou = 0;
    open_bgm(&sound, title);
}

void prepare_race_records(WorkRecords& r) {
    prepare_run(&r.ring, &r.mapwork, mapdata);
    init_timer(&r.m_timer);
    init_player(&r.player);
    init_mes(&r.mes);
}

void race_init(Game& g) {
    WorkRecords& r = *g.records;
    prepare_race_records(r);
    r.mes.f_ready = 1;
    r.mes.f_play = 0;
    r.mes.f_coas = 0;
    // While S is still held the race is prepared again next frame.
    if (g.keyon[KEYON_S] == 0) {
        g.s_mode = SMODE_RUN;
    }
    start_music(g, "PLAY");
}

void race_run(Game& g) {
    WorkRecords& r = *g.records;
    if (g.keyon[KEYON_Q] == 1 && g.keyon[KEYON_SPACE] == 1) {
        leave_for_title(g);
    }
    answer_retry(g);
    cont_time(&r.m_timer, g.plat->time_get_time());
    if (r.mes.f_ready != 0 && g.keyon[KEYON_SPACE] == 1) {
        r.mes.f_ready = 0;
    }
    move_player(&r.player, &r.m_timer, g.keyon);
    react_to_lap_events(g, move_scr(&r.ring, &r.mapwork, mapdata, &r.player, &r.m_timer));
    const double t = r.m_timer.t_fact;
    standstill_test(r.mes, r.player, t);
    retry_time_out(g, t);
    move_mes(&r.mes, &r.m_timer);
    if (chek_player(&r.player) != 0) {
        sound_set(&r.sound, "QL8_GON");
    }
    set_tunnel(&r.ring);
    draw_race(g);
}
