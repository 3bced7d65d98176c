/*
 * Drives the program from one timer message: the keys are read once, two frames run on that
 * reading, and the general keys are handled at the end. Each frame picks its function from
 * mode_steps by g.mode and g.s_mode. The steps change screens by writing those two fields, so a
 * change made in the first frame already takes effect in the second.
 */
#include "shell/tick.h"

#include <cstdio>

#include "graphics/frame.h"
#include "shell/game.h"
#include "shell/keys.h"
#include "shell/race_mode.h"
#include "shell/title.h"
#include "sound/music.h"
#include "sound/output.h"

namespace {

using ModeStep = void (*)(Game&);

// By mode, then by step: prepare, run.
constexpr ModeStep mode_steps[4][2] = {
    {opening_init, opening_run},
    {title_init, title_run},
    {demo_init, demo_run},
    {race_init, race_run},
};

int16_t sound_flag(const Game& g) {
    return static_cast<int16_t>(g.records->sound.snd_hard_f & g.f_snd);
}

void run_frame(Game& g) {
    SOUNDWORK* sound = &g.records->sound;
    if (sound_out(sound, sound_flag(g)) != 0) {
        sound_play_bgm(sound, sound_flag(g));
    }
    // Kept because the step may change both fields, and on_frame is told what actually ran.
    const int32_t mode_ran = g.mode;
    const int32_t s_mode_ran = g.s_mode;
    mode_steps[g.mode][g.s_mode](g);
    present_frame(g);
    if (g.meas_f != 0) {
        measurement_display(g);
    }
    if (g.on_frame) {
        g.on_frame(g, mode_ran, s_mode_ran);
    }
}

}  // namespace

void frame_tick(Game& g) {
    poll_keys(g.keyon, *g.plat);
    for (g.main_loop = 0; g.main_loop < 2; ++g.main_loop) {
        run_frame(g);
    }
    keys_of_every_mode(g);
}

void present_frame(Game& g) {
    if (g.wgbtmsi.hbtm == nullptr) {
        return;
    }
    const DISPMODEWORK& row = disp_mode[g.d_mode];
    const PixelAddress top_left = pixel_address(&g.wgbtmsi, VIEW_X, VIEW_Y);
    g.plat->present({top_left.p, top_left.row_step, row.scr_wide, row.scr_hight, row.org_x,
                     row.org_y, row.f_ex != 0, g.palette_rgb});
}

void measurement_display(Game& g) {
    g.delay_cont += 1;
    if (g.delay_cont == 32) {
        g.delay_cont = 0;
        // Once running, time2 is the milliseconds taken by 32 frames. The unsigned subtraction
        // stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
        g.time2 = static_cast<int32_t>(g.plat->get_tick_count() - static_cast<uint32_t>(g.time1));
        // time1 becomes the current tick count (32-bit, wrapping).
        g.time1 =
            static_cast<int32_t>(static_cast<uint32_t>(g.time1) + static_cast<uint32_t>(g.time2));
    }
    if (g.delay_cont % 2 != 0) {
        return;
    }
    // The text divides by time2, so it must not be zero. A time2 of 384 gives 384 / 32 = 12 ms and
    // 32000 / 384 = 83 fps, cut to whole numbers.
    if (g.time2 != 0) {
        std::snprintf(g.meas_buff, sizeof g.meas_buff, " %ldm秒 %ldfps  ",
                      static_cast<long>(g.time2 / 32), static_cast<long>(32000 / g.time2));
    }
    // Until the first period has been measured the text is still empty.
    g.plat->draw_text(0, 220, g.meas_buff);
}
