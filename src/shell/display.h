// The six display modes: entering the saved row at creation, the D key's next row, the
// mouse cursor, and the table itself.
#pragma once

struct Game;

void enter_display_mode_at_creation(Game& g);
void switch_display_mode(Game& g);
void update_cursor(Game& g);
// Gives the screen back at shut-down.
void release_full_screen(Game& g);
