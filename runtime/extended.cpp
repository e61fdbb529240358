#include "runtime/extended.h"

#include <cfloat>
#include <cmath>

namespace rt {

// Nearest 64-bit-significand values; the compiler rounds these literals
// correctly, and 2*pi is pi scaled by a power of two, so it is exact too.
const Extended kPi = 3.14159265358979323846264338327950288L;
const Extended kTwoPi = 6.28318530717958647692528676655900577L;
const Extended kOneOver180 = 1.0L / 180.0L;

namespace {

// Smallest magnitude that rounds to infinity as a double: DBL_MAX plus half
// an ulp.  That tie goes up because DBL_MAX has an odd significand.
// 54 significant bits, so exact in the extended format.
const Extended kStoreLimit = 0x1p1024L - 0x1p970L;

// The unit would have trapped instead of delivering these.
Extended Checked(Extended r) {
    if (std::isnan(r)) throw EInvalidOp();
    if (std::isinf(r)) throw EOverflow();
    return r;
}

} // namespace

double Store(Extended v) {
    if (std::isnan(v)) throw EInvalidOp();
    // The check comes first so that the conversion below never meets a
    // value beyond the double range.
    if (!(std::fabs(v) < kStoreLimit)) throw EOverflow();
    return static_cast<double>(v);
}

Extended Div(Extended a, Extended b) {
    if (b == 0) {
        if (a == 0 || std::isnan(a)) throw EInvalidOp();
        throw EZeroDivide();
    }
    return Checked(a / b);
}

Extended Sqrt(Extended v) {
    if (v < 0) throw EInvalidOp();
    return Checked(std::sqrt(v));
}

Extended Sin(Extended v) { return Checked(std::sin(v)); }

Extended Cos(Extended v) { return Checked(std::cos(v)); }

Extended Exp(Extended v) { return Checked(std::exp(v)); }

std::int32_t RoundToInt32(Extended v) {
    // nearbyint follows the current rounding mode, which the program never
    // changes from round-to-nearest-even, and raises no inexact flag.
    const Extended r = std::nearbyint(v);
    // Written so that a NaN fails the test as well.
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) throw EInvalidOp();
    return static_cast<std::int32_t>(r);
}

} // namespace rt
