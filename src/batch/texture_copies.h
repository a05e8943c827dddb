// Internal: the textures' work after the noise, compiled once per
// instruction set, and the choice of the copy that runs (base/dispatch.h).
// Each function takes one array call's prepared parameters and `count`
// points' noise values (and, for the veins, their coordinates along the vein
// axis; for the chessboard, their u and v), and writes `count` colours with not-a-number made
// canonical.
#pragma once

#include <cstddef>

#include <kelrma/points.h>

#include "base/dispatch.h"
#include "batch/texture_calls.h"

namespace kel {
namespace batch {

struct TextureCopy {
    char const* name;
    bool (*usable)();
    void (*marble)(MarbleCall const& call, float const* n, std::size_t count, kelrma::Rgb* out);
    void (*rock)(RockCall const& call, float const* n, std::size_t count, kelrma::Rgb* out);
    void (*veins)(VeinCall const& call, float const* n, float const* coordinate, std::size_t count,
                  kelrma::Rgb* out);
    void (*alternate)(AlternateCall const& call, float const* n, float const* coordinate,
                      std::size_t count, kelrma::Rgb* out);
    void (*chessboard)(ChessCall const& call, float const* u, float const* v, std::size_t count,
                       kelrma::Rgb* out);
};

CopyChoice<TextureCopy>& texture_copies();

}  // namespace batch
}  // namespace kel
