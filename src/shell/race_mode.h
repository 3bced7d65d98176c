// The race: its preparation and one race frame.
#pragma once

struct Game;

void race_init(Game& g);
void race_run(Game& g);
// Starts a music title from its beginning.
void start_music(Game& g, const char* title);
