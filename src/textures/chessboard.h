// Internal: the chessboard, tiles of up to four cycling colours separated by
// joints, with a smooth or box-filtered edge between tile and joint.
#pragma once

#include <KELRmaShaders.h>

namespace kel {

Text3DRGB chessboard(float u, float v, float tileWidth, float tileHeight, float jointWidth,
                     float jointHeight, float rowOffset, float filterWidth, Text3DRGB jointColor,
                     Text3DRGB tile1, Text3DRGB tile2, float tile2Flag, Text3DRGB tile3,
                     float tile3Flag, Text3DRGB tile4, float tile4Flag);

// Integral from 0 to x of the pulse train that is 1 where frac(t) lies in
// [e, 1 - e) and 0 elsewhere: Floor(x)*(1 - 2e) + the part of the current
// period's pulse below x. For e above 0.5 the pulse is empty and 1 - 2e is
// used as it comes (the integral then falls with x).
float PulseTrainIntegral(float x, float e);

}  // namespace kel
