// The copies of the textures' work after the noise: the plain forms point by
// point, and the lane forms (texture_lanes.inc) once per instruction set. The
// SSE2 copy is built for the baseline of x86-64; AVX2 and AVX-512 are built
// in their target regions (no fused multiply-add) and run only where the
// processor has them. WebAssembly built with SIMD128 has that copy.
#include "batch/texture_copies.h"

#include <cstdint>
#include <cstring>

#include "base/canonical_nan.h"
#include "base/portable.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(KEL_X86_64) && defined(__SSE2__)
#  define KEL_TEXTURE_LANES_X86 1
#endif

namespace kel {
namespace batch {

namespace copy_scalar {

kelrma::Rgb ours(Text3DRGB c) {
    c = kel::canonical(c);
    return kelrma::Rgb{c.r, c.g, c.b};
}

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

void alternate(AlternateCall const& c, float const* n, float const* coordinate, std::size_t count,
               kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(alternate_point(c, n[i], coordinate[i]));
}

void chessboard(ChessCall const& c, float const* u, float const* v, std::size_t count,
                kelrma::Rgb* out) {
    for (std::size_t i = 0; i < count; ++i) out[i] = ours(chess_point(c, u[i], v[i]));
}

}  // namespace copy_scalar

#if defined(KEL_TEXTURE_LANES_X86)
#  define KEL_COPY_NS copy_sse2
#  define KEL_COPY_LANES 4
#  include "batch/lanes.inc"
#  include "batch/texture_lanes.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
#endif

#if defined(__wasm_simd128__)
#  define KEL_COPY_NS copy_simd128
#  define KEL_COPY_LANES 4
#  include "batch/lanes.inc"
#  include "batch/texture_lanes.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
#endif

}  // namespace batch
}  // namespace kel

#if defined(KEL_TEXTURE_LANES_X86)
KEL_AVX2_REGION_BEGIN
namespace kel {
namespace batch {
#  define KEL_COPY_NS copy_avx2
#  define KEL_COPY_LANES 8
#  include "batch/lanes.inc"
#  include "batch/texture_lanes.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
}  // namespace batch
}  // namespace kel
KEL_AVX2_REGION_END

KEL_AVX512_REGION_BEGIN
namespace kel {
namespace batch {
#  define KEL_COPY_NS copy_avx512
#  define KEL_COPY_LANES 16
#  include "batch/lanes.inc"
#  include "batch/texture_lanes.inc"
#  undef KEL_COPY_NS
#  undef KEL_COPY_LANES
}  // namespace batch
}  // namespace kel
KEL_AVX512_REGION_END
#endif

namespace kel {
namespace batch {

namespace {

#define KEL_TEXTURE_COPY(name, usable, ns) \
  { name, usable, ns::marble, ns::rock, ns::veins, ns::alternate, ns::chessboard }

constexpr TextureCopy kCopies[] = {
#if defined(KEL_TEXTURE_LANES_X86)
    KEL_TEXTURE_COPY("avx512", cpu_has_avx512, copy_avx512),
    KEL_TEXTURE_COPY("avx2", cpu_has_avx2, copy_avx2),
    KEL_TEXTURE_COPY("sse2", cpu_always, copy_sse2),
#endif
#if defined(__wasm_simd128__)
    KEL_TEXTURE_COPY("simd128", cpu_always, copy_simd128),
#endif
    KEL_TEXTURE_COPY("scalar", cpu_always, copy_scalar),
};

#undef KEL_TEXTURE_COPY

}  // namespace

CopyChoice<TextureCopy>& texture_copies() {
    static CopyChoice<TextureCopy> choice{kCopies};
    return choice;
}

}  // namespace batch
}  // namespace kel
