// The array interface's textures: each point as the classic export computes it.
#include <kelrma/textures.h>

#include "base/canonical_nan.h"
#include "textures/chessboard.h"
#include "textures/marble.h"
#include "textures/rock.h"
#include "textures/veins.h"

namespace kelrma {

namespace {

Text3DRGB classic(Rgb c) { return Text3DRGB{c.r, c.g, c.b}; }

Rgb ours(Text3DRGB c) {
    c = kel::canonical(c);
    return Rgb{c.r, c.g, c.b};
}

// y and z are read only where the call uses them: the noise dimension, and
// for the veins the axis their direction picks (1: y, other than 0 and 1: z).
template <class F>
void each_point(bool useY, bool useZ, Points const& p, Rgb* out, F f) {
    for (std::size_t i = 0; i < p.count; ++i) {
        const std::size_t k = i * p.stride;
        const float x = p.x[k];
        const float y = useY ? p.y[k] : 0.0f;
        const float z = useZ ? p.z[k] : 0.0f;
        out[i] = ours(f(x, y, z));
    }
}

kel::RampKeys ramp_keys(RampKey const* k) {
    return {{{classic(k[0].colour), k[0].position},
             {classic(k[1].colour), k[1].position},
             {classic(k[2].colour), k[2].position},
             {classic(k[3].colour), k[3].position},
             {classic(k[4].colour), k[4].position}}};
}

bool noise_uses_y(int dimension) { return dimension == 2 || dimension == 3; }
bool noise_uses_z(int dimension) { return dimension == 3; }

}  // namespace

void chessboard(Chessboard const& b, Points const& points, Rgb* out) {
    const kel::ChessboardLayout layout{b.tile_width,   b.tile_height, b.joint_width,
                                       b.joint_height, b.row_offset,  b.filter_width};
    const kel::ChessboardColours colours{
        classic(b.joint),
        {classic(b.tiles[0]), classic(b.tiles[1]), classic(b.tiles[2]), classic(b.tiles[3])},
        {b.enabled[0], b.enabled[1], b.enabled[2], b.enabled[3]}};
    for (std::size_t i = 0; i < points.count; ++i) {
        const std::size_t k = i * points.stride;
        out[i] = ours(kel::chessboard(layout, colours, points.x[k], points.y[k]));
    }
}

void marble(Marble const& m, Points const& points, Rgb* out) {
    Fractal const& f = m.fractal;
    const kel::FractalParams noise{f.dimension, f.octaves, f.lacunarity, f.gain, m.turbulence != 0};
    const kel::RampKeys keys = ramp_keys(m.keys);
    each_point(noise_uses_y(f.dimension), noise_uses_z(f.dimension), points, out,
               [&](float x, float y, float z) {
                   return kel::marble(noise, m.feature_size, keys, x, y, z);
               });
}

void rock(Rock const& r, Points const& points, Rgb* out) {
    Fractal const& f = r.fractal;
    const kel::FractalParams noise{f.dimension, f.octaves, f.lacunarity, f.gain, r.turbulence != 0};
    each_point(noise_uses_y(f.dimension), noise_uses_z(f.dimension), points, out,
               [&](float x, float y, float z) {
                   return kel::rock(noise, r.feature_size, classic(r.first), classic(r.second), x,
                                    y, z);
               });
}

void veins(Veins const& v, Points const& points, Rgb* out) {
    Fractal const& f = v.fractal;
    const kel::VeinParams params{
        {f.dimension, f.octaves, f.lacunarity, f.gain, kel::vein_turbulence(v.turbulence)},
        static_cast<KELDirectionText3D>(v.direction),
        v.warp,
        v.feature_size};
    const kel::RampKeys keys = ramp_keys(v.keys);
    each_point(noise_uses_y(f.dimension) || v.direction == 1,
               noise_uses_z(f.dimension) || (v.direction != 0 && v.direction != 1), points, out,
               [&](float x, float y, float z) { return kel::vein_pattern(params, keys, x, y, z); });
}

void alternate_veins(AlternateVeins const& v, Points const& points, Rgb* out) {
    Fractal const& f = v.fractal;
    VeinStripe const* s = v.stripes;
    const kel::VeinParams params{
        {f.dimension, f.octaves, f.lacunarity, f.gain, kel::vein_turbulence(v.turbulence)},
        static_cast<KELDirectionText3D>(v.direction),
        v.warp,
        v.feature_size};
    const kel::VeinStripe stripes[4] = {{classic(s[0].colour), s[0].half_width},
                                        {classic(s[1].colour), s[1].half_width},
                                        {classic(s[2].colour), s[2].half_width},
                                        {classic(s[3].colour), s[3].half_width}};
    each_point(noise_uses_y(f.dimension) || v.direction == 1,
               noise_uses_z(f.dimension) || (v.direction != 0 && v.direction != 1), points, out,
               [&](float x, float y, float z) {
                   return kel::vein_alternate(params, classic(v.background), stripes, x, y, z);
               });
}

}  // namespace kelrma
