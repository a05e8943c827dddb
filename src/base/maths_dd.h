// Internal: double-double arithmetic, a value held as the unevaluated sum
// hi + lo of two doubles with |lo| <= ulp(hi) / 2, for about 106 bits of
// precision. Only +, - and * on doubles: the exact product comes from Dekker's
// splitting rather than a fused multiply-add, so it gives the same bits on
// every processor. Compile users with -ffp-contract=off, or the compiler may
// fuse what must stay two roundings.
#pragma once

#include "base/portable.h"

namespace kel {
namespace maths_detail {

struct DD {
    double hi;
    double lo;
};

// a + b exactly, for any a and b.
KEL_ALWAYS_INLINE DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when |a| >= |b| or a is 0.
KEL_ALWAYS_INLINE DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split into two halves of 26 bits each; |a| below 2^995.
KEL_ALWAYS_INLINE void split(double a, double& hi, double& lo) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    hi = c - (c - a);
    lo = a - hi;
}

// a * b exactly (Dekker), barring overflow and underflow.
KEL_ALWAYS_INLINE DD two_prod(double a, double b) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

KEL_ALWAYS_INLINE DD add(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = fast_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return fast_two_sum(s.hi, s.lo);
}

KEL_ALWAYS_INLINE DD add(DD a, double b) {
    DD s = two_sum(a.hi, b);
    s.lo += a.lo;
    return fast_two_sum(s.hi, s.lo);
}

KEL_ALWAYS_INLINE DD mul(DD a, DD b) {
    DD p = two_prod(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return fast_two_sum(p.hi, p.lo);
}

KEL_ALWAYS_INLINE DD mul(DD a, double b) {
    DD p = two_prod(a.hi, b);
    p.lo += a.lo * b;
    return fast_two_sum(p.hi, p.lo);
}

}  // namespace maths_detail
}  // namespace kel
