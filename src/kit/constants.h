// Internal: the constants the vein textures and the glow's rays use.
#pragma once

namespace kel {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 6.28318530717958647692;

// The glow's earlier spelling, until its code moves to kTwoPi.
constexpr double KEL2PI = kTwoPi;

}  // namespace kel
