// The six display modes: entering the saved row at creation, the D key's next row, the
// switch between the window and full screen, the mouse cursor, and the table itself.
#pragma once

struct Game;

void enter_display_mode_at_creation(Game& g);
void switch_display_mode(Game& g);
// Rows 0 and 2, 1 and 5 change places; rows 3 and 4 go back to row 0. The row is entered
// as the D key enters it, with the same fall-backs.
void switch_window_or_full_screen(Game& g);
void update_cursor(Game& g);
// Gives the screen back at shut-down.
void release_full_screen(Game& g);
