// The program entry, the window's creation and destruction, and the window procedure.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/trace.h"

#include "graphics/bitmap.h"
#include "platform/log.h"
#include "shell/about.h"
#include "shell/config.h"
#include "shell/display.h"
#include "shell/game.h"
#include "shell/images.h"
#include "shell/keys.h"
#include "shell/tick.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "sound/setup.h"
#include "world/course.h"
#include "world/ringwall.h"
#include "world/tunnel.h"

namespace {

constexpr const char* szAppName = "QUORL008";
constexpr uint32_t FRAME_PERIOD_MS = 24;

// 1 if the file can be read; otherwise names it in a message box. A file that is there but
// cannot be used (not a regular file, unreadable, beyond its cap) counts as missing; the
// file service has said why on standard error.
int16_t chek_file(Game& g, const char* filename, size_t cap) {
    if (g.plat->files().check_data_file(filename, cap) == platform::FileFault::None) {
        return 1;
    }
    const std::string text =
        std::string("ファイル：") + filename + " が見つかりません！\nプログラムを終了します.";
    // The caption's English comes first: the caption itself is the game's own text.
    const std::string english =
        std::string("File error: file ") + filename + " not found\nthe program will end";
    show_message_box(g, text.c_str(), english.c_str(), "ファイルエラー", platform::BoxIcon::Stop,
                     platform::BoxButtons::Ok, false);
    return 0;
}

// Starts the frame timer, asking Retry or Cancel while it fails; false after Cancel.
bool start_frame_timer(Game& g) {
    while (!g.plat->set_timer(FRAME_PERIOD_MS)) {
        const int answer = show_message_box(g, "タイマーの使い過ぎ。", "too many timers in use",
                                            szAppName, platform::BoxIcon::Exclamation,
                                            platform::BoxButtons::RetryCancel, true);
        if (answer != platform::IDRETRY) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The order matters: the records come first because settings, images and sound are stored in them,
// and the saved settings are read before the display mode is entered. g.created is set only at the
// very end, and without it WndProc runs no tick, timer restart or screen switch.
void create_window_contents(Game& g) {
    g.records = std::make_unique<WorkRecords>();
    WorkRecords& r = *g.records;
    if (g.DDF == 1) {
        g.lpDD = true;
    }
    read_config(&r.m_config, g.plat->files());
    // The best lap lives in the timer record during the run and goes back to m_config in
    // destroy_window_contents.
    r.m_timer.lap_best = r.m_config.best;
    g.d_mode = r.m_config.d_mode;
    g.f_snd = r.m_config.f_snd;
    g.f_old_full = 0;
    g.winrect = g.plat->window_rect();
    enter_display_mode_at_creation(g);
    update_cursor(g);
    setup_images_and_palette(g);
    setup_icon(g);
    if (!start_frame_timer(g)) {
        return;  // Cancel: the rest of the set-up is not done, and the program ends
    }
    set_v_bmp(&r.ring);
    for (int32_t k = 0; k < RING_SHAPES; ++k) {
        set_ringwall(&r.ring, ringwallpara, k);
    }
    sort_atlas_cells(&r.ring);
    // These two select the entry of mode_steps, so they must be set before the first tick.
    g.mode = MODE_OPENING;
    g.s_mode = SMODE_INIT;
    r.sound.trace = g.trace;
    sound_setup(&r.sound, &g.plat->wave(), g.plat->files());
    g.created = true;
}

namespace {

// The settings as the game holds them now: the sound switch, the best lap, the display mode.
void save_settings(Game& g) {
    WorkRecords& r = *g.records;
    r.m_config.f_snd = g.f_snd;
    r.m_config.best = r.m_timer.lap_best;
    r.m_config.d_mode = g.d_mode;
    write_config(&r.m_config, g.plat->files(), !g.best_reset);
}

void destroy_window_contents(Game& g) {
    if (g.destroyed) {
        return;
    }
    g.destroyed = true;
    WorkRecords& r = *g.records;
    g.plat->kill_timer();
    release_images(g);
    release_full_screen(g);
    if (g.created) {
        sound_shutdown(&r.sound);
    }
    save_settings(g);
    g.records.reset();
    g.plat->post_message({platform::Msg::Quit, 0});
}

void restart_timer_on_focus(Game& g) {
    // Cancel leaves the game standing still until the next focus gain.
    start_frame_timer(g);
}

}  // namespace

int show_message_box(Game& g, const char* text_utf8, const char* english, const char* caption_utf8,
                     platform::BoxIcon icon, platform::BoxButtons buttons, bool owner_window) {
    // Written before the box opens, since the call below returns only with the answer.
    trace_event(g.trace, "box", quoted_trace_text(text_utf8).c_str());
    return g.plat->message_box(text_utf8, english, caption_utf8, icon, buttons, owner_window);
}

int32_t WndProc(Game& g, platform::Message m) {
    using platform::Msg;
    switch (m.msg) {
        case Msg::Timer:
            if (g.created && !g.destroyed) {
                frame_tick(g);
            }
            return 0;
        case Msg::KeyDown:
            // Only the low byte of the key code is compared. Completing the word sets meas_f,
            // which turns on the measurement text in run_frame.
            kakusi(g.meas_word, &g.meas_p, static_cast<int8_t>(m.wparam & 0xFF), &g.meas_f);
            return 0;
        case Msg::SetFocus:
            if (g.created && !g.destroyed) {
                restart_timer_on_focus(g);
            }
            return 0;
        case Msg::KillFocus:
            // Without the timer no ticks come, so the game stands still until the focus returns.
            g.plat->kill_timer();
            return 0;
        case Msg::Paint:
            // Needs no g.created: present_frame returns by itself while there is no frame buffer.
            if (!g.destroyed) {
                present_frame(g);
            }
            return 0;
        case Msg::Close:
        case Msg::Destroy:
            destroy_window_contents(g);
            return 0;
        case Msg::SysCommand:
            if (m.wparam == platform::SC_ABOUT && !g.destroyed) {
                open_about_box(g);
            } else if (m.wparam == platform::SC_FULL_SCREEN && g.created && !g.destroyed) {
                full_screen_command(g);
            }
            return 0;
        case Msg::Quit:
            return 0;
    }
    return 0;
}

void save_settings_at_once(Game& g) {
    if (g.records != nullptr && !g.destroyed) {
        save_settings(g);
    }
}

int WinMain(Game& g, platform::Platform& plat) {
    g.plat = &plat;
    struct DataFile {
        const char* name;
        size_t cap;
    };
    for (const DataFile& f : {DataFile{BGMFILE, BGMFILE_CAP}, DataFile{SOUNDFILE, SOUNDFILE_CAP},
                              DataFile{WAVFILE, WAVFILE_CAP}, DataFile{DOCFILE, DOCFILE_CAP}}) {
        if (chek_file(g, f.name, f.cap) == 0) {
            // The game did not run: a launcher or a script must be able to tell.
            return 1;
        }
    }
    g.DDF = plat.fullscreen_available() ? 1 : 0;
    ClearSP();
    if (!plat.create_window("Hoxen Glimp!", 320, 240)) {
        platform::log_line("hoxen-glimp: cannot create the window");
        return 1;
    }
    create_window_contents(g);
    if (!g.created) {
        // The timer could not be started: end the program, with the settings saved.
        plat.post_message({platform::Msg::Destroy, 0});
    }
    for (;;) {
        const platform::Message m = plat.get_message();
        if (m.msg == platform::Msg::Quit) {
            return static_cast<int>(m.wparam);
        }
        WndProc(g, m);
    }
}
