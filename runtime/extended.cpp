#include "runtime/extended.h"

#include <cmath>

namespace rt {

void RaiseOverflow() { throw EOverflow(); }
void RaiseInvalidOp() { throw EInvalidOp(); }
void RaiseZeroDivide() { throw EZeroDivide(); }

double Round40(double t)
{
    if (std::isnan(t))
        throw EInvalidOp();
    if (std::isinf(t))
        throw EOverflow();
    if (t == 0)
        return t;
    int exponent = 0;
    const double m = std::frexp(t, &exponent); // 0.5 <= |m| < 1
    // |m| * 2^40 lies in [2^39, 2^40): its integer part is the 40 kept bits.
    // Both scalings are exact, and round() takes a half away from zero.
    const double kept = std::round(std::ldexp(m, 40));
    const double r = std::ldexp(kept, exponent - 40);
    if (std::isinf(r))
        throw EOverflow();
    return r;
}

namespace soft {

namespace {

// The unit would have trapped instead of delivering these.
Extended Checked(Extended r)
{
    if (r.IsNaN())
        throw EInvalidOp();
    if (r.IsInf())
        throw EOverflow();
    return r;
}

} // namespace

Extended Sqrt(Extended v)
{
    if (v < 0)
        throw EInvalidOp();
    return Checked(sqrt(v));
}

Extended Sin(Extended v) { return Checked(CorrectlyRoundedSin(v)); }
Extended Cos(Extended v) { return Checked(CorrectlyRoundedCos(v)); }
Extended Exp(Extended v) { return Checked(CorrectlyRoundedExp(v)); }

} // namespace soft

#if PALVORAN_X87_LONG_DOUBLE
namespace x87 {

namespace {

Extended Checked(Extended r)
{
    if (std::isnan(r))
        throw EInvalidOp();
    if (std::isinf(r))
        throw EOverflow();
    return r;
}

} // namespace

Extended Sqrt(Extended v)
{
    if (v < 0)
        throw EInvalidOp();
    return Checked(std::sqrt(v));
}

Extended Sin(Extended v) { return Checked(FromSoft(CorrectlyRoundedSin(ToSoft(v)))); }
Extended Cos(Extended v) { return Checked(FromSoft(CorrectlyRoundedCos(ToSoft(v)))); }
Extended Exp(Extended v) { return Checked(FromSoft(CorrectlyRoundedExp(ToSoft(v)))); }

} // namespace x87
#endif

} // namespace rt
