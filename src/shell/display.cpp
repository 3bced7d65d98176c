#include "shell/display.h"

#include "shell/game.h"

const DISPMODEWORK disp_mode[DISP_MODES] = {
    {0, 0, 0, 0, 320, 240, 320, 240, 0},     {0, 1, 0, 0, 640, 480, 320, 240, 0},
    {1, 0, 0, 0, 320, 240, 320, 240, 8},     {1, 0, 0, 0, 320, 240, 320, 240, 16},
    {1, 0, 160, 120, 640, 480, 320, 240, 8}, {1, 1, 0, 0, 640, 480, 320, 240, 8},
};

namespace {

bool is_full_row(int32_t d_mode) {
    return disp_mode[d_mode].f_full != 0;
}

int32_t next_row(int32_t d_mode) {
    return (d_mode + 1) % DISP_MODES;
}

// The row on the other side of the window and full-screen switch: the 320 x 240 window and
// the 320 x 240 screen, the doubled window and the doubled screen; the other screens go
// back to the first window.
int32_t window_or_full_row(int32_t d_mode) {
    switch (d_mode) {
        case 0:
            return 2;
        case 1:
            return 5;
        case 5:
            return 1;
        default:
            return 0;
    }
}

// Tries the rows from d_mode on until the display accepts one; the loop ends at the first
// accepted row or at row 0, the window row after the last full-screen row.
bool full_screen_attempt(Game& g) {
    while (is_full_row(g.d_mode)) {
        const DISPMODEWORK& row = disp_mode[g.d_mode];
        if (g.plat->enter_fullscreen(row.win_wide, row.win_hight, row.bpp, g.d_mode)) {
            return true;
        }
        g.d_mode = next_row(g.d_mode);
    }
    return false;
}

void back_to_window(Game& g) {
    g.plat->leave_fullscreen();
    g.lpDD = true;  // a new full-screen object, in normal co-operation
}

// The window at winrect's left and top with a client area of the row in force.
void size_window_for_row(Game& g) {
    const DISPMODEWORK& row = disp_mode[g.d_mode];
    g.plat->place_window(g.winrect.left, g.winrect.top, row.win_wide, row.win_hight);
}

void show_no_full_screen_message(Game& g) {
    show_message_box(g, "DirectXがｲﾝｽﾄｰﾙされていないので,\nﾌﾙｽｸﾘｰﾝ表示できません.",
                     "DirectX is not installed, so\nfull-screen display is not possible",
                     "QUORL008", platform::BoxIcon::Exclamation, platform::BoxButtons::RetryCancel,
                     true);
}

void advance_to_window_row(Game& g) {
    while (is_full_row(g.d_mode)) {
        g.d_mode = next_row(g.d_mode);
    }
}

// After a failed attempt or a refusal the window takes the size of the row now in force,
// not the size it had before (which after row 1 would be the doubled window's).
void fall_back_to_window(Game& g) {
    back_to_window(g);
    size_window_for_row(g);
    g.f_old_full = 0;
}

// Makes the row d_mode the one in force: a full-screen row through the full-screen attempt
// (the window's rectangle taken when the window is being left), the no-full-screen message
// when there is no full screen, or the window sized for a window row.
void apply_display_row(Game& g) {
    if (is_full_row(g.d_mode) && g.DDF == 1) {
        if (g.f_old_full == 0) {
            g.winrect = g.plat->window_rect();
        }
        if (full_screen_attempt(g)) {
            g.f_old_full = 1;
        } else {
            fall_back_to_window(g);
        }
    } else if (is_full_row(g.d_mode)) {
        show_no_full_screen_message(g);
        advance_to_window_row(g);
        size_window_for_row(g);
        g.f_old_full = 0;
    } else if (g.f_old_full == 1) {
        fall_back_to_window(g);
    } else {
        size_window_for_row(g);
    }
}

}  // namespace

void enter_display_mode_at_creation(Game& g) {
    // f_old_full is 0 here: the rectangle saved at creation is taken again.
    apply_display_row(g);
}

void switch_display_mode(Game& g) {
    g.d_mode = next_row(g.d_mode);
    apply_display_row(g);
    update_cursor(g);
}

void switch_window_or_full_screen(Game& g) {
    g.d_mode = window_or_full_row(g.d_mode);
    apply_display_row(g);
    update_cursor(g);
}

void update_cursor(Game& g) {
    const int16_t f_full = disp_mode[g.d_mode].f_full;
    if (f_full == g.f_Cursor) {
        g.f_Cursor = f_full != 0 ? 0 : 1;
        g.plat->show_cursor(g.f_Cursor != 0);
    }
}

void release_full_screen(Game& g) {
    if (g.DDF == 1 && g.lpDD) {
        if (g.f_old_full == 1) {
            g.plat->leave_fullscreen();
        }
        g.lpDD = false;
    }
}
