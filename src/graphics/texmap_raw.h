// The raw fill routines under Q_TexMap, Q_TexMap_h and P_TexMap.
//
// They see only byte addresses and signed row steps: mdo is the destination pixel of the
// first corner (m1, or o for the parallelogram), mso the source texel (sx, sy), d_bwide and
// s_bwide the steps from one picture row to the next one down. The corner coordinates are
// positions inside the destination picture and serve only to form differences. The key's
// low byte is the colour that is not drawn.
//
// s_cols is how many texels of each source row can be read from mso on (the picture's width
// less sx). When a line's last texel step lands on column sx + swide and that column is not
// readable, the line takes the last readable column instead, so no read leaves the picture.
#pragma once

#include <cstdint>

void QTMAPH(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t pmx1,
            int32_t pmy1, int32_t pmx2, int32_t pmy2, int32_t psx1, int32_t psy1, int32_t psx2,
            int32_t psy2, int32_t swide, int32_t shight, int32_t s_cols);

void QTMAP(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t pmx1,
           int32_t pmy1, int32_t pmx2, int32_t pmy2, int32_t psx1, int32_t psy1, int32_t psx2,
           int32_t psy2, int32_t swide, int32_t shight, uint32_t key, int32_t s_cols);

// Both counts are held in 16 bits: a parallelogram whose row count or row length exceeds
// 65535 is not drawn.
void PTMAP(uint8_t* mdo, const uint8_t* mso, int32_t d_bwide, int32_t s_bwide, int32_t ox,
           int32_t oy, int32_t mvx, int32_t mvy, int32_t svx, int32_t svy, int32_t swide,
           int32_t shight, uint32_t key, int32_t s_cols);
