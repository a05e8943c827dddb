// The array interface's textures: the points in blocks, each block's noise
// through the array noise's block functions (batch/noise_batch.h), then the texture's own work on
// the whole block in the copy for this processor (batch/texture_copies.h); the chessboard has no
// noise and is all texture work.
#include <kelrma/textures.h>

#include <cstddef>

#include "base/canonical_nan.h"
#include "batch/noise_batch.h"
#include "batch/texture_calls.h"
#include "batch/texture_copies.h"
#include "textures/veins.h"

namespace kelrma {

namespace {

Text3DRGB classic(Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

constexpr std::size_t kBlock = 256;

// One block of points, coordinates side by side; those the call does not
// read are 0, as the classic texture gets them.
struct Block {
    std::size_t count;
    float x[kBlock], y[kBlock], z[kBlock];
    float n[kBlock];
};

void gather(Points const& p, std::size_t first, bool useY, bool useZ, Block& b) {
    b.count = p.count - first < kBlock ? p.count - first : kBlock;
    for (std::size_t i = 0; i < b.count; ++i) {
        const std::size_t k = (first + i) * p.stride;
        b.x[i] = p.x[k];
        b.y[i] = useY ? p.y[k] : 0.0f;
        b.z[i] = useZ ? p.z[k] : 0.0f;
    }
}

void noise(kel::batch::BatchNoiseCopy const& copy, Fractal const& f, bool turbulent, Block& b) {
    if (turbulent) copy.turbulence(f, b.x, b.y, b.z, b.count, b.n);
    else copy.fbm(f, b.x, b.y, b.z, b.count, b.n);
}

bool noise_uses_y(int dimension) { return dimension == 2 || dimension == 3; }
bool noise_uses_z(int dimension) { return dimension == 3; }

// The coordinate the veins' direction picks: 0 x, 1 y, any other z.
float const* axis(Block const& b, int direction) {
    return direction == 0 ? b.x : direction == 1 ? b.y : b.z;
}

// The veins read their coordinate along the axis their direction picks.
bool reads_y(int direction) { return direction == 1; }
bool reads_z(int direction) { return direction != 0 && direction != 1; }

// Runs `work(block, out)` on each block of the points, gathered with the
// coordinates the noise (and `alsoY`, `alsoZ`) read and the noise filled in.
template <typename Work>
void each_noise_block(Points const& points, Fractal const& f, bool turbulent, bool alsoY,
                      bool alsoZ, Rgb* out, Work work) {
    auto const& noiseCopy = kel::batch::noise_copy();
    const bool useY = noise_uses_y(f.dimension) || alsoY;
    const bool useZ = noise_uses_z(f.dimension) || alsoZ;
    Block b;
    for (std::size_t first = 0; first < points.count; first += kBlock) {
        gather(points, first, useY, useZ, b);
        noise(noiseCopy, f, turbulent, b);
        work(b, out + first);
    }
}

}  // namespace

void chessboard(Chessboard const& b, Points const& points, Rgb* out) {
    const kel::batch::ChessCall call = kel::batch::make_chess(b);
    auto const& copy = kel::batch::texture_copies().get();
    Block blk;
    for (std::size_t first = 0; first < points.count; first += kBlock) {
        gather(points, first, true, false, blk);
        copy.chessboard(call, blk.x, blk.y, blk.count, out + first);
    }
}

void marble(Marble const& m, Points const& points, Rgb* out) {
    const kel::batch::MarbleCall call{m.feature_size, kel::batch::make_fade(m.feature_size),
                                      kel::batch::make_ramp(m.keys)};
    auto const& copy = kel::batch::texture_copies().get();
    each_noise_block(points, m.fractal, m.turbulence != 0, false, false, out,
                     [&](Block const& b, Rgb* o) { copy.marble(call, b.n, b.count, o); });
}

void rock(Rock const& r, Points const& points, Rgb* out) {
    const kel::batch::RockCall call{
        r.feature_size, kel::batch::make_fade(r.feature_size), classic(r.first), classic(r.second),
        Text3DRGB{r.second.r - r.first.r, r.second.g - r.first.g, r.second.b - r.first.b}};
    auto const& copy = kel::batch::texture_copies().get();
    each_noise_block(points, r.fractal, r.turbulence != 0, false, false, out,
                     [&](Block const& b, Rgb* o) { copy.rock(call, b.n, b.count, o); });
}

void veins(Veins const& v, Points const& points, Rgb* out) {
    const kel::batch::VeinCall call{v.feature_size, v.warp, kel::batch::make_fade(v.feature_size),
                                    kel::batch::make_ramp(v.keys)};
    auto const& copy = kel::batch::texture_copies().get();
    each_noise_block(points, v.fractal, kel::vein_turbulence(v.turbulence), reads_y(v.direction),
                     reads_z(v.direction), out, [&](Block const& b, Rgb* o) {
                         copy.veins(call, b.n, axis(b, v.direction), b.count, o);
                     });
}

void alternate_veins(AlternateVeins const& v, Points const& points, Rgb* out) {
    const kel::batch::AlternateCall call = kel::batch::make_alternate(v);
    auto const& copy = kel::batch::texture_copies().get();
    each_noise_block(points, v.fractal, kel::vein_turbulence(v.turbulence), reads_y(v.direction),
                     reads_z(v.direction), out, [&](Block const& b, Rgb* o) {
                         copy.alternate(call, b.n, axis(b, v.direction), b.count, o);
                     });
}

}  // namespace kelrma
