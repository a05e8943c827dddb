// The sRGB transfer curve (IEC 61966-2-1), between encoded values in [0, 1]
// and linear light.
#ifndef KELRMA_TOOL_SRGB_H
#define KELRMA_TOOL_SRGB_H

#include <cstdint>

namespace kelrma_tool {

// Linear light of an encoded value in [0, 1].
double srgb_decode(double encoded);

// Encoded value of linear light; the input is clamped to [0, 1] first.
double srgb_encode(double linear);

// Linear value of every 8-bit code, for decoding PNGs and #rrggbb colours.
float srgb_decode8(std::uint8_t code);

// The 8-bit code whose decoded value is nearest to the linear input
// (clamped to [0, 1]); srgb_encode8(srgb_decode8(c)) == c for every code.
std::uint8_t srgb_encode8(float linear);

}  // namespace kelrma_tool

#endif
