// Internal: the box-filter integral behind the filtered chessboard.
#pragma once

namespace kel {

// Integral from 0 to x of the pulse train that is 1 where frac(t) lies in
// [e, 1 - e) and 0 elsewhere: Floor(x)*(1 - 2e) + the part of the current
// period's pulse below x. For e above 0.5 the pulse is empty and 1 - 2e is
// used as it comes (the integral then falls with x).
float PulseTrainIntegral(float x, float e);

}  // namespace kel
