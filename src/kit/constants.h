// Internal: the two constants the vein textures and the glow's rays use.
#pragma once

namespace kel {

constexpr double KELPI = 3.14159265358979323846;
constexpr double KEL2PI = 6.28318530717958647692;

}  // namespace kel
