// Calls a few exports of the installed library and checks what they return.
#include <KELRmaShaders.h>

#include <cstdio>
#include <cstring>

static int failures = 0;
static int checks = 0;

static void check(bool ok, const char* what) {
    ++checks;
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}
#define CHECK(expr) check((expr), #expr)

int main() {
    CHECK(std::strcmp(KELRMASHADERS_VERSION_STRING, PACKAGE_VERSION) == 0);
    CHECK(NORVANE_ZORB_INTERNAL_KELRmaShaders() == 1);

    CHECK(Mod(7.0f, 3.0f) == 1.0f);
    CHECK(Mod(-1.0f, 3.0f) == 2.0f);
    CHECK(Mod(-5.0f, -3.0f) == -5.0f);
    CHECK(Mod(5.0f, 0.0f) == 0.0f);
    CHECK(Floor(-0.5f) == -1);
    CHECK(Floor(2.0f) == 2);

    // Pure green and orange: every intermediate is exact.
    float r = -1.0f, g = -1.0f, b = -1.0f;
    HSVtoRGB(120.0f, 1.0f, 1.0f, r, g, b);
    CHECK(r == 0.0f && g == 1.0f && b == 0.0f);
    HSVtoRGB(30.0f, 1.0f, 1.0f, r, g, b);
    CHECK(r == 1.0f && g == 0.5f && b == 0.0f);

    // Red at 0, a disabled key, blue at 1: halfway is an even blend of the two.
    const ColorCursor ramp[5] = {{{1.0f, 0.0f, 0.0f}, 0.0f},
                                 {{0.0f, 1.0f, 0.0f}, -1.0f},
                                 {{0.0f, 0.0f, 1.0f}, 1.0f},
                                 {{1.0f, 1.0f, 1.0f}, -1.0f},
                                 {{1.0f, 1.0f, 1.0f}, -1.0f}};
    const Text3DRGB mid = ComputeRampColor(0.5f, ramp);
    CHECK(mid.r == 0.5f && mid.g == 0.0f && mid.b == 0.5f);
    const Text3DRGB outside = ComputeRampColor(2.0f, ramp);
    CHECK(outside.r == 1.0f && outside.g == 0.0f && outside.b == 0.0f);

    if (failures) {
        std::fprintf(stderr, "%d of %d checks failed\n", failures, checks);
        return 1;
    }
    std::printf("find_package consumer: %d checks passed (KELRmaShaders %s)\n", checks,
                KELRMASHADERS_VERSION_STRING);
    return 0;
}
