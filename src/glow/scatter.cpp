#include "glow/scatter.h"

#include <cstring>

namespace kel {
namespace {

// acc[t] = float(double(acc[t]) + k[t]): the exact add the design prescribes.
// Contiguous and branch-free, so the compiler vectorises it for each target.
__attribute__((always_inline)) inline void add_row(float* __restrict acc,
                                                   double const* __restrict k, std::size_t len) {
    for (std::size_t t = 0; t < len; ++t)
        acc[t] = static_cast<float>(static_cast<double>(acc[t]) + k[t]);
}

// Walks the accumulation rows the run reaches, top to bottom. Within a row
// the run's columns go left to right and each column's sources top to
// bottom, which is exactly the order in which a source-by-source scatter
// reaches any cell of that row; rows are independent of each other. A row
// stays in the first-level cache while all its sources are added.
__attribute__((always_inline)) inline void scatter_body(float* acc, int width, int height,
                                                        double const* kernel, int n,
                                                        SourceRun const& run) {
    const int r = n / 2;
    constexpr int kMaxColumns = 64;
    int lo[kMaxColumns];
    int hi[kMaxColumns];
    int top = height;
    int bottom = -1;
    for (int c = 0; c < run.columns; ++c) {
        lo[c] = hi[c] = 0;
        const int count = run.counts[c];
        if (count == 0) continue;
        int const* rows = run.rows + static_cast<std::size_t>(c) * run.rowStride;
        if (rows[0] < top) top = rows[0];
        if (rows[count - 1] > bottom) bottom = rows[count - 1];
    }
    if (bottom < 0) return;
    const int yStart = top - r < 0 ? 0 : top - r;
    const int yEnd = bottom + r >= height ? height - 1 : bottom + r;
    const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
    const std::size_t kernelRow = 3 * static_cast<std::size_t>(n);
    for (int Y = yStart; Y <= yEnd; ++Y) {
        float* accRow = acc + static_cast<std::size_t>(Y) * rowFloats;
        for (int c = 0; c < run.columns; ++c) {
            const int count = run.counts[c];
            int const* rows = run.rows + static_cast<std::size_t>(c) * run.rowStride;
            while (hi[c] < count && rows[hi[c]] <= Y + r) ++hi[c];
            while (lo[c] < hi[c] && rows[lo[c]] < Y - r) ++lo[c];
            if (lo[c] == hi[c]) continue;
            const int x = run.firstColumn + c;
            const int kx0 = r - x > 0 ? r - x : 0;
            const int kx1 = width + r - x < n ? width + r - x : n;
            const std::size_t len = 3 * static_cast<std::size_t>(kx1 - kx0);
            float* dst = accRow + 3 * static_cast<std::size_t>(x + kx0 - r);
            double const* k0 = kernel + 3 * static_cast<std::size_t>(kx0);
            for (int s = lo[c]; s < hi[c]; ++s) {
                const int ky = Y - rows[s] + r;
                add_row(dst, k0 + static_cast<std::size_t>(ky) * kernelRow, len);
            }
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define KEL_SCATTER_DISPATCH 1
__attribute__((target("avx512f"))) void scatter_avx512(float* acc, int width, int height,
                                                       double const* kernel, int n,
                                                       SourceRun const& run) {
    scatter_body(acc, width, height, kernel, n, run);
}

__attribute__((target("avx2"))) void scatter_avx2(float* acc, int width, int height,
                                                  double const* kernel, int n,
                                                  SourceRun const& run) {
    scatter_body(acc, width, height, kernel, n, run);
}
#endif

void scatter_baseline(float* acc, int width, int height, double const* kernel, int n,
                      SourceRun const& run) {
    scatter_body(acc, width, height, kernel, n, run);
}

using ScatterFn = void (*)(float*, int, int, double const*, int, SourceRun const&);

struct Choice {
    ScatterFn fn;
    char const* name;
};

Choice choose() {
#ifdef KEL_SCATTER_DISPATCH
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return {scatter_avx512, "avx512f"};
    if (__builtin_cpu_supports("avx2")) return {scatter_avx2, "avx2"};
#endif
    return {scatter_baseline, "baseline"};
}

Choice& chosen() {
    static Choice c = choose();
    return c;
}

}  // namespace

void scatter_sources(float* acc, int width, int height, double const* kernel, int n,
                     SourceRun const& run) {
    chosen().fn(acc, width, height, kernel, n, run);
}

char const* scatter_target() { return chosen().name; }

bool select_scatter_target(char const* name) {
    Choice c{nullptr, nullptr};
    if (std::strcmp(name, "baseline") == 0) c = {scatter_baseline, "baseline"};
#ifdef KEL_SCATTER_DISPATCH
    __builtin_cpu_init();
    if (std::strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2"))
        c = {scatter_avx2, "avx2"};
    if (std::strcmp(name, "avx512f") == 0 && __builtin_cpu_supports("avx512f"))
        c = {scatter_avx512, "avx512f"};
#endif
    if (c.fn == nullptr) return false;
    chosen() = c;
    return true;
}

}  // namespace kel
