// Rectangle blits: fill, colour-keyed copy, opaque copy and colour replacement.
//
// The wrappers turn picture coordinates into byte addresses and signed row steps
// (pixel_address) and call the raw routines, which walk the rectangle from its top row
// down and, within a row, from left to right. A call outside a routine's width contract
// (width not a multiple of its group, zero width or height) draws nothing, and so does a
// wrapper call whose rectangle leaves one of its pictures.
#pragma once

#include <cstdint>

#include "graphics/wgbitmap.h"

int PutByte(WGBITMAP* dpwg, int dx, int dy, int xwide, int yhight, uint8_t d);
int PutNum(WGBITMAP* dpwg, int dx, int dy, const WGBITMAP* spwg, int sx, int sy, int xwide,
           int yhight);
int CopyBuffer(WGBITMAP* dpwg, int dx, int dy, const WGBITMAP* spwg, int sx, int sy, int xwide,
               int yhight);
int ReplaceByte(WGBITMAP* dpwg, int dx, int dy, int xwide, int yhight, uint8_t td, uint8_t d);

// Fills groups of 4 bytes; xwide a positive multiple of 4.
void SETBYTE(uint8_t* DestOffset, int32_t d_bwide, int32_t xwide, int32_t yhight, uint32_t d);
// Copies byte by byte, skipping source bytes of index 0.
void SETNUM(uint8_t* DestOffset, int32_t d_bwide, const uint8_t* SorceOffset, int32_t s_bwide,
            int32_t xwide, int32_t yhight);
// Copies whole rows; xwide a positive multiple of 32 (the blocks the copy was made for).
void COPYBUFF(uint8_t* DestOffset, int32_t d_bwide, const uint8_t* SorceOffset, int32_t s_bwide,
              int32_t xwide, int32_t yhight);
// Replaces index td by d, examining groups of 4 bytes; xwide a positive multiple of 4.
void REPBYTE(uint8_t* DestOffset, int32_t d_bwide, int32_t xwide, int32_t yhight, uint32_t td,
             uint32_t d);
