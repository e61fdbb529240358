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

// The unit would have trapped instead of delivering these.
Extended Checked(Extended r) {
    if (std::isnan(r)) throw EInvalidOp();
    if (std::isinf(r)) throw EOverflow();
    return r;
}

} // namespace

void RaiseOverflow() { throw EOverflow(); }
void RaiseInvalidOp() { throw EInvalidOp(); }
void RaiseZeroDivide() { throw EZeroDivide(); }

Extended Sqrt(Extended v) {
    if (v < 0) throw EInvalidOp();
    return Checked(std::sqrt(v));
}

Extended Sin(Extended v) { return Checked(std::sin(v)); }

Extended Cos(Extended v) { return Checked(std::cos(v)); }

Extended Exp(Extended v) { return Checked(std::exp(v)); }

} // namespace rt
