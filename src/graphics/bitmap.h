// Loading the stored images into picture records, blank pictures, the game palette and the
// image set-up run at window creation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/wgbitmap.h"

// Size of the stored header and colour table: pixels start at this byte of a packed DIB.
constexpr size_t DIB_PIXELS_OFFSET = 1064;

// Fills pwgbtm from the stored image rsname (matched without regard to case). Returns the
// new pixel memory (the record's hbtm), or null when the image is missing or malformed;
// the record is then untouched.
uint8_t* LoadWinGBitmap(const char* rsname, B_HEADER* bh, WGBITMAP* pwgbtm);
// The same from a packed 8-bit DIB in memory (the loader above finds the bytes by name).
uint8_t* LoadWinGBitmapFromMemory(const uint8_t* data, size_t size, B_HEADER* bh, WGBITMAP* pwgbtm);
// A blank picture of wide x hight, every pixel index 0; null (record untouched) for a size
// that is not positive or is beyond what a loaded image may have.
uint8_t* CreateWinGBitmap(B_HEADER* bh, WGBITMAP* pwgbtm, int32_t wide, int32_t hight);
// Copies the header and the 256 colour entries.
void copybtmheader(WGBITMAP* dh, const B_HEADER* sh);
void copybtmheader(B_HEADER* dh, const B_HEADER* sh);

// Finds a stored image's bytes by name (case-insensitive); false if there is none.
bool find_stored_image(const char* rsname, const uint8_t** data, size_t* size);

// The display's twenty static colours (indices 0..9 and 246..255), red, green, blue.
extern const uint8_t static_colours[20][3];
// Index into static_colours of palette index i (0..9, 246..255), or -1 for a game colour.
int static_colour_slot(int i);

// Resets the system palette. There is no system palette here: it has nothing to reset.
void ClearSP();
