// The game window: its eight work records, the window procedure's own state, and the
// program entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/keyon.h"
#include "base/trace.h"
#include "graphics/wgbitmap.h"
#include "platform/platform.h"
#include "race/message.h"
#include "race/player.h"
#include "race/timer.h"
#include "shell/title.h"
#include "sound/soundwork.h"
#include "world/course.h"
#include "world/ringwall.h"

// The settings record, also the exact 12 bytes of the settings file.
struct CONFIGWORK {
    int16_t f_snd;
    uint8_t padding[2];  // carried through unchanged
    int32_t d_mode;
    int32_t best;
};

// One display mode.
struct DISPMODEWORK {
    int16_t f_full;  // full screen
    int16_t f_ex;    // picture doubled
    int32_t org_x, org_y;
    int32_t win_wide, win_hight;
    int32_t scr_wide, scr_hight;
    int32_t bpp;
};

constexpr int DISP_MODES = 6;
extern const DISPMODEWORK disp_mode[DISP_MODES];

constexpr int32_t MODE_OPENING = 0, MODE_TITLE = 1, MODE_DEMO = 2, MODE_RACE = 3;
constexpr int32_t SMODE_INIT = 0, SMODE_RUN = 1;

// The eight work records, zero-filled at window creation.
struct WorkRecords {
    CONFIGWORK m_config;
    RINGWALLWORK ring;
    PLAYERWORK player;
    TIMERWORK m_timer;
    TITLEWORK title;
    MESSAGEWORK mes;
    RINGWALLMAPWORK mapwork;
    SOUNDWORK sound;
};

struct Game {
    platform::Platform* plat = nullptr;

    // Program entry.
    int32_t DDF = 0;    // a full screen can be used
    bool lpDD = false;  // the full-screen object exists

    std::unique_ptr<WorkRecords> records;

    // Frame tick.
    int32_t mode = MODE_OPENING;
    int32_t s_mode = SMODE_INIT;
    int32_t main_loop = 0;
    int16_t meas_f = 0;
    int32_t delay_cont = 0;
    int32_t time1 = 0;
    int32_t time2 = 0;
    char meas_buff[100] = {};

    // Keyboard.
    int16_t keyon[KEYON_ENTRIES] = {};
    int16_t f_mkey = 0;
    int16_t f_shift = 0;
    char meas_word[8] = {'W', 'U', 'M', 'P', 'H', 'A', 'Z', 0};
    int32_t meas_p = 0;

    // Settings in force.
    int16_t f_snd = 0;
    int32_t d_mode = 0;
    bool best_reset = false;  // E with Space forgot the best lap in this run

    // Display modes.
    int16_t f_old_full = 0;
    platform::WindowRect winrect = {};
    int16_t f_Cursor = 1;

    // Pictures and palette.
    B_HEADER bheader = {};
    PPALETTE lpalette = {};
    bool hpal = false;
    platform::Rgb palette_rgb[256] = {};
    WGBITMAP dumy = {};
    WGBITMAP wgbtmsi = {};

    bool created = false;    // the creation branch ran to its end
    bool destroyed = false;  // the destruction branch has run

    // The trace of a run that keeps one (the headless runner's); the game never does.
    TraceLog* trace = nullptr;
    // For the headless runner: called after every frame with the mode and step that ran.
    std::function<void(const Game&, int32_t mode_ran, int32_t s_mode_ran)> on_frame;
};

// The document of the run directory: it is only checked for, never read, so it has no cap.
inline constexpr const char* DOCFILE = "quorl008.wri";
constexpr size_t DOCFILE_CAP = SIZE_MAX;

// The program entry: checks the data files, creates the window, runs the message loop.
int WinMain(Game& g, platform::Platform& plat);
// The window procedure.
int32_t WndProc(Game& g, platform::Message m);
// The window's creation branch, once the window exists: the work records, the settings,
// the display mode, the images, the frame timer, the rings, the opening and the sound;
// g.created when it ran to its end.
void create_window_contents(Game& g);
// For a game that may end without its close (its window system gone, its browser page
// hidden): writes the settings as the close writes them, unless the game holds none yet or
// has written them already.
void save_settings_at_once(Game& g);
// A modal message box of the platform (english: the text's translation, shown with it); the
// trace notes its text.
int show_message_box(Game& g, const char* text_utf8, const char* english, const char* caption_utf8,
                     platform::BoxIcon icon, platform::BoxButtons buttons, bool owner_window);
