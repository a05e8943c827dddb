// Internal: the ray and streak masks behind the glow's star spikes and the
// streaks across its halo ring.
#pragma once

#include <cstddef>

namespace kel {

constexpr int kRayCount = 128;

// The two process-wide weight tables, 128 floats each.
struct RayTables {
    float ray[kRayCount];     // (1 - u)^6: mostly dim, a few bright
    float streak[kRayCount];  // 1 - v^0.06: mostly near 0, rarely large
};

// Draws both tables from the library generator (seed 5, 256 alternating
// draws). Called once; ray_tables() is the guarded way in.
void fill_ray_tables(RayTables& tables);

// The tables, filled exactly once per process at the first call, even when
// first calls race.
RayTables const& ray_tables();

// Hierarchy weight of ray i: 1 for the four main arms, falling through the
// binary subdivisions to 1 - regularity for odd rays.
float ray_level(int i, float regularity);

// Blends one line sample into cell (x, y) of an n x n mask; samples outside
// the mask or 1.5 pixels or more from the line are dropped.
void plot_ray_sample(int x, int y, float distance, float amplitude, float* mask, int n);

// Anti-aliased line from (x0, y0) to (x1, y1); a single point sets its cell
// to 1. A line with |dy| <= |dx| is shallow: it steps along x, otherwise
// along y.
void draw_ray_line(int x0, int y0, int x1, int y1, float amplitude, float* mask, int n);

// The midpoint drawer, stepping along axis a from a0 to a1 (a0 <= a1, |b1 -
// b0| <= a1 - a0), b being the other axis: (a, b) = (x, y) for a shallow
// line, (y, x) for a steep one.
void draw_ray_line_stepped(int a0, int b0, int a1, int b1, bool steep, float amplitude, float* mask,
                           int n);

// Clears both n x n masks and draws the 128 rays from the centre into each.
void draw_ray_pattern(float* rayMask, float* streakMask, int n, float const* rayWeights,
                      float const* streakWeights, float regularity);

}  // namespace kel
