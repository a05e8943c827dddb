// Internal: the chessboard, tiles of up to four cycling colours separated by
// joints, with a smooth or box-filtered edge between tile and joint.
#pragma once

#include <KELRmaShaders.h>

namespace kel {

struct ChessboardLayout {
    float tile_width, tile_height;
    float joint_width, joint_height;
    float row_offset;    // added to u on every other row
    float filter_width;  // 0 (or less, or NaN): the smooth edge
};

struct ChessboardColours {
    Text3DRGB joint;
    Text3DRGB tiles[4];
    float flags[4];  // a tile after the first with flag -1 is left out; flags[0] is not read
};

Text3DRGB chessboard(ChessboardLayout const& board, ChessboardColours const& colours, float u,
                     float v);

// Integral from 0 to x of the pulse train that is 1 where frac(t) lies in
// [e, 1 - e) and 0 elsewhere: Floor(x)*(1 - 2e) + the part of the current
// period's pulse below x. For e above 0.5 the pulse is empty and 1 - 2e is
// used as it comes (the integral then falls with x).
float pulse_train_integral(float x, float e);

}  // namespace kel
