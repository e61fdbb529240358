// The fast path's rounding certificate: the proof that a pixel coordinate
// estimated in double rounds as the exact extended computation does, the
// bound and the decision it gives, and the probe of this build's double
// arithmetic that lets the fast path draw at all.
#include <cmath>

#include "fast_surface.h"

namespace core {

namespace fast {

// Rounding to pixels in double, with a proof
//
// The exact routines compute, for a point p and one axis with the double
// coefficients a1, a2, a3 (AxisX.x, AxisY.x, AxisZ.x for the column),
//   X_e = (a1 p1 + a2 p2) + a3 p3   in extended precision,
//   X   = X_e rounded to double     (Store),
//   R_e = s X + o                   in extended precision (s = ScaleX,
//                                   o = OffsetX; for the row s = -ScaleY,
//                                   o = OffsetY, since o - S y = o + (-S) y),
// and the pixel is R_e rounded to the nearest integer, a half to the even
// one, or the error when R_e leaves the 32-bit range.  The fast path
// computes the same formulas in double: X' and R' = fl(fl(s X') + o).
//
// Let u = 2^-53 and v = 2^-64 be the unit roundoffs of double and extended,
// T = a1 p1 + a2 p2 + a3 p3 the real value and S = |a1 p1| + |a2 p2| +
// |a3 p3|; gamma(n, w) = n w / (1 - n w).
//  1. Products and sums of doubles never underflow in the extended range,
//     so |X_e - T| <= gamma(3, v) S (recursive dot product).  Rounding to
//     double: |X - X_e| <= u |X_e| + 2^-1075.
//  2. In double each of the three products may also underflow, by at most
//     2^-1075 each (sums of doubles are exact when they underflow):
//     |X' - T| <= gamma(3, u) S + 2^-1073.
//  3. Hence |X' - X| <= (gamma(3, u) + gamma(3, v) + u (1 + gamma(3, v))) S
//     + 2^-1072 <= 4.002 u S + 2^-1072, and |X'|, |X| <= 1.002 S + 2^-1071.
//  4. |R_e - (s X + o)| <= v |s X| + v (|s X| (1 + v) + |o|)
//     <= 2.001 v |s X| + v |o|; likewise, the product may underflow in
//     double, |R' - (s X' + o)| <= 2.001 u |s X'| + u |o| + 2^-1074; and
//     |s X' - s X| <= |s| (4.002 u S + 2^-1072).
//  5. Altogether |R' - R_e| <= 6.01 u |s| S + 1.001 u |o| + |s| 2^-1071
//     + 2^-1074, and the bound B below takes 1.01 times the first three
//     terms (B itself is computed with a few roundings), with S at its
//     largest over all the points: sumMax = |a1| max|p1| + |a2| max|p2| +
//     |a3| max|p3|.
//  6. The decision (SettledPixel): r = (R' + 1.5 2^52) - 1.5 2^52 is R'
//     rounded to the nearest integer when |R'| < 2^51; f = |R' - r| is
//     exact, and so is 0.5 - f once |R'| >= 0.5 (below, it is within
//     2^-54, which the 2^-50 in B covers).  If 0.5 - f > B, R_e lies
//     strictly within 0.5 of r, so it rounds to r with no tie to break, and
//     with |R'| <= 2^30 it is far inside the 32-bit range.
// Any other coordinate goes to the exact routines, which may raise.  With
// sumMax < 2^1000, X_e cannot overflow a double either, so the fast
// estimates settle no coordinate whose exact computation would raise.

// The derivation holds only for double arithmetic that rounds every
// operation once (see kDoubleArithmeticAsBound).  The probe feeds
// PixelEstimate, operation by operation, a product a * b = 1 - 2^-60 that
// double rounds to 1, then cancels the 1: rounded once it gives 0; kept
// wider (x87 registers) or fused with the sum it gives -2^-60.

namespace {

constexpr double kUnit = 0x1p-53;

bool EstimateRoundsOnce()
{
    volatile double a = 1 + 0x1p-30;
    volatile double b = 1 - 0x1p-30;
    volatile double one = 1;
    volatile double zero = 0;
    // The product in the scaling, then in each place of the dot product.
    const double results[] = {
        PixelEstimate(one, zero, zero, a, -one, b, zero, zero),
        PixelEstimate(a, -one, zero, one, zero, b, one, zero),
        PixelEstimate(-one, a, zero, one, zero, one, b, zero),
        PixelEstimate(one, zero, a, one, zero, -one, zero, b),
    };
    for (const double r : results)
        if (r != 0)
            return false;
    return true;
}

} // namespace

double PixelBound(double scale, double offset, double sumMax)
{
    const double s = std::fabs(scale);
    return 1.01 * (6.01 * kUnit * s * sumMax + 1.001 * kUnit * std::fabs(offset) + s * 0x1p-1071) + 0x1p-50;
}

} // namespace fast

namespace detail {
bool certificateForced = false;
} // namespace detail

bool FastPathCertified()
{
    static const bool probed = fast::EstimateRoundsOnce();
    return detail::certificateForced || (kDoubleArithmeticAsBound && probed);
}

const char* FastPathVerdict()
{
    const bool probed = fast::EstimateRoundsOnce();
    if (kDoubleArithmeticAsBound && probed)
        return "on: double arithmetic rounds once per operation";
    if (!kDoubleArithmeticAsBound && !probed)
        return "off: the compiler computes doubles wider or fused, and the probe sees it";
    if (!kDoubleArithmeticAsBound)
        return "off: the compiler may compute doubles wider or fused";
    return "off: the probe sees doubles computed wider or fused";
}

} // namespace core
