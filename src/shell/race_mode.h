// The race: its preparation and one race frame.
#pragma once

struct Game;
struct WorkRecords;

void race_init(Game& g);
// What the race and the demo run both do before their first frame: the course from row 0,
// the clock, the craft and the banners reset.
void prepare_race_records(WorkRecords& r);
void race_run(Game& g);
// Starts a music title from its beginning.
void start_music(Game& g, const char* title);
