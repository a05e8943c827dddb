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

    CHECK(Mod(-7.5f, 2.0f) == 0.5f);
    CHECK(Floor(-3.0f) == -3);
    CHECK(Floor(-2.25f) == -3);
    CHECK(Lerp(0.25f, 0.0f, 8.0f) == 2.0f);
    CHECK(Length(3.0f, 4.0f, 0.0f) == 5.0f);

    // Yellow, and a grey whose hue does not matter.
    float r = -1.0f, g = -1.0f, b = -1.0f;
    HSVtoRGB(60.0f, 1.0f, 1.0f, r, g, b);
    CHECK(r == 1.0f && g == 1.0f && b == 0.0f);
    HSVtoRGB(200.0f, 0.0f, 0.25f, r, g, b);
    CHECK(r == 0.25f && g == 0.25f && b == 0.25f);

    // Black at 0 and white at 1, three keys disabled: a quarter of the way is 0.25 grey.
    const ColorCursor ramp[5] = {{{0.0f, 0.0f, 0.0f}, 0.0f},
                                 {{0.5f, 0.5f, 0.5f}, -1.0f},
                                 {{0.5f, 0.5f, 0.5f}, -1.0f},
                                 {{0.5f, 0.5f, 0.5f}, -1.0f},
                                 {{1.0f, 1.0f, 1.0f}, 1.0f}};
    const Text3DRGB c = ComputeRampColor(0.25f, ramp);
    CHECK(c.r == 0.25f && c.g == 0.25f && c.b == 0.25f);

    if (failures) {
        std::fprintf(stderr, "%d of %d checks failed\n", failures, checks);
        return 1;
    }
    std::printf("pkg-config consumer: %d checks passed (KELRmaShaders %s)\n", checks,
                KELRMASHADERS_VERSION_STRING);
    return 0;
}
