/*
 * Runs the screens before a race: the turning cube, the warping logos and the demo drive, each
 * with a step that prepares and a step that is called for every frame. The preparing step fills
 * the counters in TITLEWORK and switches to the running one, which counts until it hands over to
 * the next screen. Title and demo share d_cont and follow each other in a circle, so each has to
 * load it afresh. From all three screens S leads to the race.
 */
#include "shell/title.h"

#include "graphics/blit.h"
#include "graphics/frame.h"
#include "graphics/texmap.h"
#include "shell/game.h"
#include "shell/keys.h"
#include "shell/race_mode.h"
#include "sound/bank.h"
#include "world/course.h"
#include "world/opening.h"
#include "world/tunnel.h"

// Cream 240 fades in from near black 245 and back out.
const uint8_t c_code[32] = {245, 244, 243, 242, 241, 240, 240, 240, 240, 240, 240,
                            240, 240, 240, 240, 240, 240, 240, 240, 240, 240, 240,
                            240, 240, 241, 242, 243, 244, 245, 245, 245, 245};

namespace {

constexpr int32_t OPEN_TURN_STEP = 15;
constexpr int32_t OPEN_STEPS = 32;
// Frames run in pairs on a 24 ms timer, so this is about 3.6 seconds, and the demo's 1600 frames
// are about 19 seconds.
constexpr int32_t TITLE_FRAMES = 300;
constexpr int32_t DEMO_FRAMES = 1600;

// The title and the demo call this after their countdown, so S wins when both fall in one frame.
void start_race_if_s_held(Game& g) {
    if (g.keyon[KEYON_S] == 1) {
        g.mode = MODE_RACE;
        g.s_mode = SMODE_INIT;
    }
}

void clear_picture(Game& g) {
    PutByte(&g.wgbtmsi, VIEW_X, VIEW_Y, VIEW_W, VIEW_H, 0);
}

void draw_cube(Game& g) {
    prn_opening(&g.wgbtmsi, &g.records->title.open_chr, g.records->title.kaku);
}

void recolour_emblem(Game& g, uint8_t index) {
    ReplaceByte(&g.wgbtmsi, 110, 100, 300, 240, 240, index);
}

// Adds the step to an angle and wraps it into 0..360.
void turn(double* angle, double step) {
    *angle += step;
    // One correction is enough because the steps are far smaller than a full turn: 355 + 7 gives
    // 2, and 1 - 3 gives 358.
    if (*angle >= 360.0) {
        *angle -= 360.0;
    } else if (*angle < 0) {
        *angle += 360.0;
    }
}

// The logos and the key help are centred ten rows above the screen's centre.
constexpr int LOGO_X = CENTRE_X;
constexpr int LOGO_Y = CENTRE_Y - 10;

// A logo of w2 x h2 centred at (LOGO_X, LOGO_Y), its corners moved by the four offsets.
void draw_logo(Game& g, const WGBITMAP* logo, int32_t wide, int32_t hight, const P2D& m1,
               const P2D& m2, const P2D& s1, const P2D& s2) {
    const int w = wide / 2;
    const int h = hight / 2;
    // m1 and m2 move the left corners, top and bottom; s1 and s2 move the right ones.
    Q_TexMap(&g.wgbtmsi, LOGO_X - w + m1.x, LOGO_Y - h + m1.y, LOGO_X - w + m2.x, LOGO_Y + h + m2.y,
             LOGO_X + w + s1.x, LOGO_Y - h + s1.y, LOGO_X + w + s2.x, LOGO_Y + h + s2.y, logo, 0, 0,
             240, 160);
}

// The sum of the bends around the camera, from which the demo rolls its backdrop.
double demo_roll(const RINGWALLWORK& ring) {
    auto roll_x = [&ring](int k) { return ring.ringwallsel[ring_slot(&ring, k)->hring].roll.x; };
    // The weights add up to 2: an equal bend b at all three places gives 2b, and demo_run turns
    // that into a backdrop step of 6b.
    return 0.5 * roll_x(18) + roll_x(19) + 0.5 * roll_x(20);
}

void pulse_key_help(TITLEWORK& title) {
    // key_a is an acceleration: from 180 at rest the speeds 1, 2, 3, 4, 5 give widths 181, 183,
    // 186, 190, 195, then 5 more per frame up to 260. Braking carries the width on to 270 before
    // it shrinks, and at the other end it turns at 170.
    title.key_dx += title.key_a;
    if (title.key_dx < -5) {
        title.key_dx = -5;
    } else if (title.key_dx > 5) {
        title.key_dx = 5;
    }
    title.key_wide += title.key_dx;
    // The speed reverses only after the limit is passed, so each swing overshoots by 10.
    if (title.key_wide >= 260) {
        title.key_a = -1;
    } else if (title.key_wide <= 180) {
        title.key_a = 1;
    }
    title.key_hight = title.key_wide * 200 / 320;
}

}  // namespace

void opening_init(Game& g) {
    TITLEWORK& title = g.records->title;
    title.open_sw = 0;
    title.open_s = 300;
    title.open_cont = 0;
    title.kaku = 0.0;
    draw_cube(g);
    recolour_emblem(g, 245);
    g.s_mode = SMODE_RUN;
}

void opening_run(Game& g) {
    TITLEWORK& title = g.records->title;
    start_race_if_s_held(g);
    if (title.open_cont == OPEN_TURN_STEP) {
        // Only the second drawing of each frame is seen: 4 degrees per frame.
        for (int i = 0; i < 2; ++i) {
            clear_picture(g);
            draw_cube(g);
            title.kaku += 2.0;
        }
        // kaku grows by 4 per frame and must exceed 360, which happens in the 91st frame. The fade
        // then goes on from entry 16 of c_code. Entry 15 is passed over, which does not show
        // because its neighbours are 240 too.
        if (title.kaku > 360.0) {
            title.kaku = 0.0;
            title.open_cont += 1;
        }
        return;
    }
    title.open_sw += title.open_s;
    if (title.open_sw < 900) {
        return;  // a step comes every third frame
    }
    title.open_sw -= 900;
    clear_picture(g);
    draw_cube(g);
    recolour_emblem(g, c_code[title.open_cont]);
    if (title.open_cont == 3) {
        sound_set(&g.records->sound, "QL8_RING");
    }
    title.open_cont += 1;
    if (title.open_cont == OPEN_STEPS) {
        g.mode = MODE_TITLE;
        g.s_mode = SMODE_INIT;
    }
}

void title_init(Game& g) {
    TITLEWORK& t = g.records->title;
    // Each corner of the front logo has its own speed, and each angle of the back logo starts and
    // runs so that it equals 180 minus its counterpart. The speeds 5, 3, 7 and 9 bring all angles
    // back together only after 360 frames, longer than the screen lasts.
    t.tthm1 = t.tths2 = 0.0;
    t.tthm2 = t.tths1 = 180.0;
    t.tdthm1 = 5.0;
    t.tdthm2 = -3.0;
    t.tdths1 = 7.0;
    t.tdths2 = -9.0;
    t.title_wide = 240;
    t.title_hight = 160;
    t.tlm1 = t.tlm2 = t.tls1 = t.tls2 = 20.0;
    t.bthm2 = t.bths1 = 0.0;
    t.bthm1 = t.bths2 = 180.0;
    t.bdthm1 = -5.0;
    t.bdthm2 = 3.0;
    t.bdths1 = -7.0;
    t.bdths2 = 9.0;
    t.title_bwide = 240;
    t.title_bhight = 160;
    t.blm1 = t.blm2 = t.bls1 = t.bls2 = 20.0;
    t.d_cont = TITLE_FRAMES;
    init_player(&g.records->player);
    g.s_mode = SMODE_RUN;
    start_music(g, "OPENING");
}

void title_run(Game& g) {
    TITLEWORK& t = g.records->title;
    t.d_cont -= 1;
    if (t.d_cont == 0) {
        g.mode = MODE_DEMO;
        g.s_mode = SMODE_INIT;
    }
    start_race_if_s_held(g);
    wrap_backfacey(&g.records->player.backfacey, -3.0);
    copy_backdrop(&g.wgbtmsi, &g.records->player);
    turn(&t.tthm1, t.tdthm1);
    turn(&t.tthm2, t.tdthm2);
    turn(&t.tths1, t.tdths1);
    turn(&t.tths2, t.tdths2);
    round_p(&t.tm1, t.tthm1, t.tlm1);
    round_p(&t.tm2, t.tthm2, t.tlm2);
    round_p(&t.ts1, t.tths1, t.tls1);
    round_p(&t.ts2, t.tths2, t.tls2);
    turn(&t.bthm1, t.bdthm1);
    turn(&t.bthm2, t.bdthm2);
    turn(&t.bths1, t.bdths1);
    turn(&t.bths2, t.bdths2);
    round_p(&t.bm1, t.bthm1, t.blm1);
    round_p(&t.bm2, t.bthm2, t.blm2);
    round_p(&t.bs1, t.bths1, t.bls1);
    round_p(&t.bs2, t.bths2, t.bls2);
    // The back logo goes first so that the front one covers it.
    draw_logo(g, &t.title2, t.title_bwide, t.title_bhight, t.bm1, t.bm2, t.bs1, t.bs2);
    draw_logo(g, &t.title, t.title_wide, t.title_hight, t.tm1, t.tm2, t.ts1, t.ts2);
}

void demo_init(Game& g) {
    WorkRecords& r = *g.records;
    prepare_race_records(r);
    r.title.key_wide = 180;
    r.title.key_dx = 0;
    r.title.key_a = 1;
    r.title.d_cont = DEMO_FRAMES;
    g.s_mode = SMODE_RUN;
}

void demo_run(Game& g) {
    WorkRecords& r = *g.records;
    TITLEWORK& t = r.title;
    t.d_cont -= 1;
    if (t.d_cont == 0) {
        g.mode = MODE_TITLE;
        g.s_mode = SMODE_INIT;
    }
    start_race_if_s_held(g);
    demo_scroll(&r.ring, &r.mapwork, mapdata);
    wrap_backfacey(&r.player.backfacey, demo_roll(r.ring) * 3.0);
    pulse_key_help(t);
    set_tunnel(&r.ring);
    copy_backdrop(&g.wgbtmsi, &r.player);
    print_tunnel(&g.wgbtmsi, &r.ring, &r.player);
    const int w = t.key_wide / 2;
    const int h = t.key_hight / 2;
    // Three corners are given: top left, top right and bottom left. The whole 320 x 200 image is
    // fitted to the current size.
    P_TexMap(&g.wgbtmsi, LOGO_X - w, LOGO_Y - h, LOGO_X + w, LOGO_Y - h, LOGO_X - w, LOGO_Y + h,
             &t.key, 0, 0, 320, 200);
    prn_time16_best(&g.wgbtmsi, &r.m_timer);
    PutNum(&g.wgbtmsi, 275, 104, &r.m_timer.best, 0, 0, 40, 16);
}
