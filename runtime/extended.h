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

// Rounds to double (nearest, ties to even).  Throws EOverflow when the rounded
// value lies beyond the double range (or v is infinite), EInvalidOp for a NaN.
// A value below the smallest denormal becomes 0 without an error.
double Store(Extended v);

// a / b.  b == 0: EInvalidOp when a is 0 too, EZeroDivide otherwise.
Extended Div(Extended a, Extended b);

// Square root; a negative operand throws EInvalidOp.  sqrt(-0) is -0.
Extended Sqrt(Extended v);

Extended Sin(Extended v);
Extended Cos(Extended v);
// Throws EOverflow when the result exceeds the extended range.
Extended Exp(Extended v);

// Nearest 32-bit integer, an exact half to the even one.  Out of range or
// NaN: EInvalidOp, and nothing is converted.
std::int32_t RoundToInt32(Extended v);

} // namespace rt
