// The frame tick: one key poll, two frames (sound step, mode step, presentation), then
// the keys of every mode.
#pragma once

struct Game;

void frame_tick(Game& g);
// Shows the visible window of the frame buffer through the display row in force.
void present_frame(Game& g);
// Draws the frame-measurement text over the presented picture, on even frames.
void measurement_display(Game& g);
