// The image and palette set-up run at window creation, and their release at shut-down.
#pragma once

struct Game;

// Builds the game palette from the palette carrier, loads every image of the catalogue
// into its record and creates the 520 x 440 frame buffer.
void setup_images_and_palette(Game& g);
// Gives the window its icon, drawn in the game palette with index 0 see-through.
void setup_icon(Game& g);
void release_images(Game& g);
