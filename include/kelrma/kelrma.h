// kelrma: the array interface of KELRmaShaders, for new callers that work on
// many points or pixels per call. libkelrma is built from the same sources as
// libKELRmaShaders, whose 38 classic exports stay as they are; the results
// here equal theirs bit for bit. Link KELRmaShaders::kelrma (CMake) or
// `pkg-config kelrma`.
#pragma once

#include <kelrma/glow.h>
#include <kelrma/noise.h>
#include <kelrma/points.h>
#include <kelrma/textures.h>
