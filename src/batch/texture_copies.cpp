// The copies of the textures' work after the noise: the plain forms point by
// point, and the lane forms (texture_lanes.inc) once per instruction set
// (batch/copies.inc).
#include "batch/texture_copies.h"

#include <cstdint>
#include <cstring>

#include "base/canonical_nan.h"
#include "base/portable.h"

#if defined(__wasm_simd128__)
#  include <wasm_simd128.h>
#endif

namespace kel {
namespace batch {

namespace copy_scalar {

// Each loop below passes its result through here, so the canonical not-a-number step comes before
// the change to the public colour type.
kelrma::Rgb ours(Text3DRGB c) {
    c = kel::canonical(c);
    return kelrma::Rgb{c.r, c.g, c.b};
}

// The point form reads only the feature size and the keys as passed; the prepared fade and
// shortened ramp play no part here.
void marble(MarbleCall const& c, float const* n, std::size_t count, kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(marble_point(c, n[i]));
}

void rock(RockCall const& c, float const* n, std::size_t count, kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(rock_point(c, n[i]));
}

void veins(VeinCall const& c, float const* n, float const* coordinate, std::size_t count,
           kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(vein_point(c, n[i], coordinate[i]));
}

// The period index modulo the stripe count picks the stripe: with three stripes, a warped distance
// of 8.5 lies in period 4 and takes stripe 1.
void alternate(AlternateCall const& c, float const* n, float const* coordinate, std::size_t count,
               kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(alternate_point(c, n[i], coordinate[i]));
}

void chessboard(ChessCall const& c, float const* u, float const* v, std::size_t count,
                kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(chess_point(c, u[i], v[i]));
}

}  // namespace copy_scalar

#define KEL_COPY_SOURCE "batch/texture_lanes.inc"
#define KEL_COPY_TYPE TextureCopy
// Initialises by position, so the order must follow TextureCopy's fields.
#define KEL_COPY_RECORD(name, usable, ns) \
  { name, usable, ns::marble, ns::rock, ns::veins, ns::alternate, ns::chessboard }
#include "batch/copies.inc"

// Built on the first call, which the language makes thread-safe, then shared by reference with
// every caller.
CopyChoice<TextureCopy>& texture_copies() {
    static CopyChoice<TextureCopy> choice{kCopies};
    return choice;
}

}  // namespace batch
}  // namespace kel
