#pragma once
// Checked arithmetic with a 64-bit significand.
//
// Every intermediate value of the drawing code is an `Extended` (x87 80-bit
// long double).  Values become doubles only through Store(), which is where
// the overflow error is raised; Div, Sqrt and RoundToInt32 raise the other
// errors.  Nothing here returns an infinity or a NaN to the caller.
#include <cstdint>
#include <limits>

#include "float_error.h"

namespace rt {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the drawing arithmetic needs a 64-bit significand (x87 extended)");

// pi and 1/180 with a 64-bit significand.
extern const Extended kPi;
extern const Extended kTwoPi;
extern const Extended kOneOver180;

// The drawing calls Store, Div and RoundToInt32 tens of thousands of times a
// redraw, so they are inline; the throwing paths stay out of line.
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseZeroDivide();

// Smallest magnitude that rounds to infinity as a double: DBL_MAX plus half
// an ulp.  That tie goes up because DBL_MAX has an odd significand.
// 54 significant bits, so exact in the extended format.
inline constexpr Extended kStoreLimit = 0x1p1024L - 0x1p970L;

// Rounds to double (nearest, ties to even).  Throws EOverflow when the rounded
// value lies beyond the double range (or v is infinite), EInvalidOp for a NaN.
// A value below the smallest denormal becomes 0 without an error.
inline double Store(Extended v)
{
    // The check comes first so that the conversion never meets a value
    // beyond the double range; a NaN fails it as well.
    if (!(v < kStoreLimit && v > -kStoreLimit)) [[unlikely]] {
        if (v != v)
            RaiseInvalidOp();
        RaiseOverflow();
    }
    return static_cast<double>(v);
}

// a / b.  b == 0: EInvalidOp when a is 0 too, EZeroDivide otherwise.
inline Extended Div(Extended a, Extended b)
{
    if (b == 0) [[unlikely]] {
        if (a == 0 || a != a)
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    const Extended r = a / b;
    // The unit would have trapped instead of delivering these.
    if (!(r <= std::numeric_limits<Extended>::max() && r >= -std::numeric_limits<Extended>::max())) [[unlikely]] {
        if (r != r)
            RaiseInvalidOp();
        RaiseOverflow();
    }
    return r;
}

// Square root; a negative operand throws EInvalidOp.  sqrt(-0) is -0.
Extended Sqrt(Extended v);

Extended Sin(Extended v);
Extended Cos(Extended v);
// Throws EOverflow when the result exceeds the extended range.
Extended Exp(Extended v);

// Nearest 32-bit integer, an exact half to the even one.  Out of range or
// NaN: EInvalidOp, and nothing is converted.
inline std::int32_t RoundToInt32(Extended v)
{
    // In range exactly when the nearest-even integer is: -2^31 - 0.5 rounds
    // to the even -2^31, 2^31 - 0.5 to the even 2^31.  A NaN fails too.
    if (!(v >= -2147483648.5L && v < 2147483647.5L)) [[unlikely]]
        RaiseInvalidOp();
    // Adding 1.5 * 2^63 leaves no fraction bits in the 64-bit significand,
    // so the sum is rounded to an integer by the unit's rounding mode
    // (nearest, ties to even; the program never changes it); subtracting
    // it back is exact.  Much cheaper than nearbyintl, which saves and
    // restores the whole floating-point environment.
    constexpr Extended kShift = 0x1.8p63L;
    const Extended shifted = v + kShift;
    const Extended r = shifted - kShift;
    return static_cast<std::int32_t>(static_cast<double>(r));
}

} // namespace rt
