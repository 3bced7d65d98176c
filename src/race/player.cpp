/*
 * Moves the player's craft once per call, tests it against a round wall and draws its speed bar
 * and backdrop. move_player turns the keys into a pitch rate and a speed, flies the craft by them,
 * and last lets the shake overwrite dis.x. chek_player pulls a craft beyond the wall back in,
 * slows it and arms the shake through th and l, which the next move_player plays out. Acceleration
 * and flight scale with t_fact, while the shake and the backdrop step once per call.
 */
#include "race/player.h"

#include <cmath>

#include "graphics/blit.h"
#include "graphics/frame.h"
#include "math/extended.h"
#include "math/trig.h"
#include "race/timer.h"

namespace {

constexpr double PITCH_LIMIT = 40.0;
constexpr double PITCH_RATE_LIMIT = 8.0;
constexpr double TOP_SPEED = 100.0;
constexpr double WALL_RADIUS_SQ = 8100.0;  // radius 90 about the ring's axis
constexpr double WALL_PUSH_BACK = 85.0;
constexpr double SHAKE_AMPLITUDE = 15.0;

// With both keys held no branch runs: the pitch stays put and s_r keeps its value for when one is
// released.
void steer(PLAYERWORK* pp, double t, const int16_t* pk) {
    const bool up = pk[KEYON_UP] == 1;
    const bool down = pk[KEYON_DOWN] == 1;
    if (up && !down) {
        pp->s_r += 0.15 * t;
        if (pp->s_r > PITCH_RATE_LIMIT) {
            pp->s_r = PITCH_RATE_LIMIT;
        }
        pp->roll.x += pp->s_r * t;
    } else if (down && !up) {
        pp->s_r -= 0.15 * t;
        if (pp->s_r < -PITCH_RATE_LIMIT) {
            pp->s_r = -PITCH_RATE_LIMIT;
        }
        pp->roll.x += pp->s_r * t;
    } else if (!up && !down) {
        // Letting go brakes at 0.35, faster than the opposite key's 0.15. Stopping at zero keeps
        // the rate from swinging about it: 0.3 at t = 1 would give -0.05 and becomes 0.
        if (pp->s_r < 0.0) {
            pp->s_r += 0.35 * t;
            if (pp->s_r > 0.0) {
                pp->s_r = 0.0;
            }
        } else if (pp->s_r > 0.0) {
            pp->s_r -= 0.35 * t;
            if (pp->s_r < 0.0) {
                pp->s_r = 0.0;
            }
        }
        // The craft levels out by the rate once per frame, whatever the frame length.
        pp->roll.x += pp->s_r;
    }
}

void limit_pitch(PLAYERWORK* pp) {
    if (pp->roll.x > PITCH_LIMIT) {
        pp->roll.x = PITCH_LIMIT;
        // Dropping the rate as well stops the backdrop, which scrolls by s_r, while the pitch is
        // at its limit.
        pp->s_r = 0.0;
    } else if (pp->roll.x < -PITCH_LIMIT) {
        pp->roll.x = -PITCH_LIMIT;
        pp->s_r = 0.0;
    }
}

void throttle(PLAYERWORK* pp, double t, const int16_t* pk) {
    if (pk[KEYON_SPACE] == 1) {
        pp->s_v += 1.0 * t;
        if (pp->s_v > TOP_SPEED) {
            pp->s_v = TOP_SPEED;
        }
    } else {
        pp->s_v -= 1.5 * t;
        if (pp->s_v < 0.0) {
            pp->s_v = 0.0;
        }
    }
}

// The craft flies where it points: forward along z turned by the negated angles.
void fly(PLAYERWORK* pp, double t) {
    P3D back;
    set_p3d(&back, 0.0, 0.0, 0.0);
    minus_p3d(&back, &pp->roll);
    GYOURETU g;
    set_roll_g(&g, &back);
    P3D ahead;
    set_p3d(&ahead, 0.0, 0.0, pp->s_v * t);
    mul_g(&pp->v, &g, &ahead);
    plus_p3d(&pp->dis, &pp->v);
}

// The side-to-side shake after a wall contact replaces the horizontal position.
void shake(PLAYERWORK* pp) {
    pp->th += pp->dth;
    if (pp->th >= 180.0) {
        pp->th -= 360.0;
    }
    if (pp->l != 0.0) {
        pp->l *= 0.96;
    }
    // The x that fly has just added is discarded here; only y and z of the flight remain in dis.
    // After a contact at phase 0 the first move gives sin 20 * 14.4, about 4.9.
    pp->dis.x = cr_sin(deg_to_rad(pp->th, PI_AXIS)) * pp->l;
}

}  // namespace

void wrap_backfacey(double* backfacey, double delta) {
    *backfacey += delta;
    if (*backfacey >= 240.0) {
        *backfacey -= 240.0;
    } else if (*backfacey < 0.0) {
        *backfacey += 240.0;
    }
}

void init_player(PLAYERWORK* pp) {
    pp->f = 1;
    pp->e = 0;
    pp->p = 0;
    pp->backfacey = 0.0;
    pp->s_r = 0.0;
    pp->s_v = 0.0;
    set_p3d(&pp->roll, 0.0, 0.0, 0.0);
    set_p3d(&pp->dis, 0.0, 0.0, 0.0);
    pp->th = 0.0;
    pp->dth = 20.0;
    pp->l = 0.0;
}

void move_player(PLAYERWORK* pp, const TIMERWORK* tp, const int16_t* pk) {
    const double t = tp->t_fact;
    steer(pp, t, pk);
    limit_pitch(pp);
    // The step is at most 24 rows either way, so a single wrap is enough: 230 + 24 becomes 14.
    wrap_backfacey(&pp->backfacey, pp->s_r * 3.0);
    throttle(pp, t, pk);
    fly(pp, t);
    shake(pp);
}

int16_t chek_player(PLAYERWORK* pp) {
    const double d = pp->dis.x * pp->dis.x + pp->dis.y * pp->dis.y;
    if (d <= WALL_RADIUS_SQ) {
        return 0;
    }
    const double D = std::sqrt(d);
    // Keeps the direction and sets the distance to 85, clear of the 90 that counts as contact:
    // (60, 80) becomes (51, 68). D is above 90 here, so the division is never by zero.
    pp->dis.x = pp->dis.x / D * WALL_PUSH_BACK;
    pp->dis.y = pp->dis.y / D * WALL_PUSH_BACK;
    pp->s_v -= 9.0;
    if (pp->s_v < 0.0) {
        pp->s_v = 0.0;
    }
    // A new shake starts at phase 0; a running one keeps its phase.
    if (pp->l == 0.0) {
        pp->th = 0.0;
    }
    pp->l = SHAKE_AMPLITUDE;
    return 1;
}

void prn_powv(WGBITMAP* wgp, const PLAYERWORK* pp) {
    // 0.01 x speed x 300 with 64-bit significands: at speed 5 that is 14, not 15.
    const int wide = extended_product_int32(EXTENDED_ONE_100TH, pp->s_v, 300.0);
    if (wide != 0) {
        PutNum(wgp, 110, 314, &pp->powb, 0, 0, wide, 16);
    }
}

void copy_backdrop(WGBITMAP* wgp, const PLAYERWORK* pp) {
    CopyBuffer(wgp, VIEW_X, VIEW_Y, &pp->backface, 0, static_cast<int>(pp->backfacey), VIEW_W,
               VIEW_H);
}
