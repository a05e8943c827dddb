// The array interface's region glow over the glow filter's own region pass.
#include <kelrma/glow.h>

#include <new>

#include "glow/region.h"

namespace kelrma {

struct GlowKernel {
    kel::PreparedGlow prepared;
};

namespace {

// The out_of_memory case leaves the switch for the final return, so a value outside the four named
// ones is reported as out_of_memory too.
GlowStatus status_of(kel::RegionResult r) {
    switch (r) {
        case kel::RegionResult::done: return GlowStatus::done;
        case kel::RegionResult::interrupted: return GlowStatus::interrupted;
        case kel::RegionResult::refused: return GlowStatus::refused;
        case kel::RegionResult::out_of_memory: break;
    }
    return GlowStatus::out_of_memory;
}

}  // namespace

// Returns a kernel the caller must release with glow_kernel_free, or null with the reason in
// status, which may itself be null.
GlowKernel* glow_kernel_build(int width, int height, GlowParams const& p, GlowStatus* status) {
    GlowKernel* kernel = new (std::nothrow) GlowKernel;
    // Starting from out_of_memory lets a failed allocation skip the preparation and still report
    // the right status below.
    kel::RegionResult result = kel::RegionResult::out_of_memory;
    if (kernel != nullptr) {
        // The values are matched by position, so their order must follow the fields of
        // GlowSettings.
        const kel::GlowSettings settings{
            p.threshold, p.size,           p.intensity,  p.hue,        p.saturation,
            p.use_hls,   p.ring_intensity, p.ring_width, p.ray_length, p.ray_regularity};
        result = kel::prepare_glow(width, height, settings, kernel->prepared);
    }
    if (status != nullptr) *status = status_of(result);
    if (result == kel::RegionResult::done) return kernel;
    // The kernel may be null here, when its allocation failed; deleting null does nothing.
    delete kernel;
    return nullptr;
}

void glow_kernel_free(GlowKernel* kernel) { delete kernel; }

int glow_kernel_side_for(int width, int height, float size) {
    return kel::prepared_kernel_side(width, height, size);
}

int glow_kernel_side(GlowKernel const* kernel) {
    return kernel != nullptr ? kernel->prepared.n : 0;
}

int glow_kernel_reach(GlowKernel const* kernel) {
    // Integer division leaves out the centre cell: a side of 7 reaches 3 pixels each way.
    return kernel != nullptr ? kernel->prepared.n / 2 : 0;
}

GlowStatus glow_region(GlowKernel const* kernel, float const* source, Rect available,
                       std::size_t sourceRowPixels, Rect region, float* destination,
                       std::size_t destinationRowPixels, GlowWatch const* watch) {
    if (kernel == nullptr) return GlowStatus::refused;
    // Without a watch the three members are null, so the region pass below is still handed a valid
    // pointer. The copy lives on this stack frame and lasts only for the call.
    const kel::RegionWatch w{watch != nullptr ? watch->progress : nullptr,
                             watch != nullptr ? watch->interrupt : nullptr,
                             watch != nullptr ? watch->user : nullptr};
    return status_of(kel::glow_region(kernel->prepared, source,
                                      {available.x0, available.y0, available.x1, available.y1},
                                      sourceRowPixels, {region.x0, region.y0, region.x1, region.y1},
                                      destination, destinationRowPixels, &w));
}

}  // namespace kelrma
