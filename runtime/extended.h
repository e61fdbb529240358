#pragma once
// Checked arithmetic with a 64-bit significand.
//
// Every intermediate value of the drawing code is an `Extended`: the x87
// 80-bit `long double` where the compiler has it, or SoftExtended, the same
// format in integer arithmetic, where it has not or when the build asks for
// it (PALVORAN_SOFT_EXTENDED).  Both give the same bits.  Values become
// doubles only through Store(), which is where the overflow error is raised;
// Div, Sqrt and RoundToInt32 raise the other errors.  Nothing here returns
// an infinity or a NaN to the caller.
//
// The two implementations live side by side in rt::x87 (only where
// `long double` is the x87 format) and rt::soft, so that the tests can hold
// one against the other; rt::Extended and the helpers in rt are the chosen
// one.
#include <cstdint>
#include <cstring>
#include <limits>

#include "float_error.h"
#include "soft_extended.h"

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384 &&                    \
    (defined(__x86_64__) || defined(__i386__))
#define PALVORAN_X87_LONG_DOUBLE 1
#else
#define PALVORAN_X87_LONG_DOUBLE 0
#endif

#ifndef PALVORAN_SOFT_EXTENDED
#define PALVORAN_SOFT_EXTENDED 0
#endif

#if !PALVORAN_SOFT_EXTENDED && !PALVORAN_X87_LONG_DOUBLE
#error "long double is not the x87 extended format here: build with PALVORAN_SOFT_EXTENDED=ON"
#endif

namespace rt {

// The drawing calls Store, Div and RoundToInt32 tens of thousands of times a
// redraw, so they are inline; the throwing paths stay out of line.
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseZeroDivide();

// Sine, cosine and exponential correctly rounded to the format (denormals
// and overflow included); NaN and infinity in, NaN or infinity out, nothing
// raised.  Both implementations go through these, so both get the same
// bits whatever the machine's maths library would have said.
SoftExtended CorrectlyRoundedSin(SoftExtended v);
SoftExtended CorrectlyRoundedCos(SoftExtended v);
SoftExtended CorrectlyRoundedExp(SoftExtended v);
// A decimal number (sign?, digits with at most one ".", exponent "e"/"E"
// with sign? and digits) correctly rounded to the format; beyond the range
// an infinity.
SoftExtended DecimalToExtended(const char* text);

namespace soft {

using Extended = SoftExtended;

// pi and 2 pi rounded to 64 bits (pi = 0xC90FDAA2 2168C234 C4C6...: the
// 65th bit is 1), and 1/180 rounded by the format's own division.
inline constexpr Extended kPi = Extended::FromBits(0x4000, 0xc90fdaa22168c235);
inline constexpr Extended kTwoPi = Extended::FromBits(0x4001, 0xc90fdaa22168c235);
inline constexpr Extended kOneOver180 = Extended(1) / Extended(180);

// Smallest magnitude that rounds to infinity as a double: DBL_MAX plus half
// an ulp, (2^54 - 1) * 2^970.
inline constexpr Extended kStoreLimit = Extended::FromBits(0x43fe, 0xfffffffffffffc00);

inline double Store(Extended v)
{
    // |v| < kStoreLimit on the encoding, whatever the sign (a branch on the
    // sign would be mispredicted half the time); a NaN or an infinity has
    // the largest exponent and fails too.
    const int e = v.BiasedExponent();
    if (!(e < kStoreLimit.BiasedExponent() ||
          (e == kStoreLimit.BiasedExponent() && v.Significand() < kStoreLimit.Significand()))) [[unlikely]] {
        if (v.IsNaN())
            RaiseInvalidOp();
        RaiseOverflow();
    }
    return static_cast<double>(v);
}

inline Extended Div(Extended a, Extended b)
{
    if (b.IsZero()) [[unlikely]] {
        if (a.IsZero() || a.IsNaN())
            RaiseInvalidOp();
        RaiseZeroDivide();
    }
    const Extended r = a / b;
    if (!r.IsFinite()) [[unlikely]] {
        if (r.IsNaN())
            RaiseInvalidOp();
        RaiseOverflow();
    }
    return r;
}

Extended Sqrt(Extended v);
Extended Sin(Extended v);
Extended Cos(Extended v);
Extended Exp(Extended v);

inline std::int32_t RoundToInt32(Extended v)
{
    if (!(v >= Extended(-2147483648.5) && v < Extended(2147483647.5))) [[unlikely]]
        RaiseInvalidOp();
    return static_cast<std::int32_t>(v.RoundToInteger());
}

} // namespace soft

#if PALVORAN_X87_LONG_DOUBLE
namespace x87 {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the drawing arithmetic needs a 64-bit significand (x87 extended)");

// The same bits as SoftExtended's: sign and exponent, then the significand.
inline SoftExtended ToSoft(long double v)
{
    std::uint64_t sig;
    std::uint16_t se;
    std::memcpy(&sig, &v, sizeof sig);
    std::memcpy(&se, reinterpret_cast<const char*>(&v) + sizeof sig, sizeof se);
    return SoftExtended::FromBits(se, sig);
}

inline long double FromSoft(SoftExtended v)
{
    long double r = 0;
    const std::uint64_t sig = v.Significand();
    const std::uint16_t se = v.SignExponent();
    std::memcpy(&r, &sig, sizeof sig);
    std::memcpy(reinterpret_cast<char*>(&r) + sizeof sig, &se, sizeof se);
    return r;
}

// pi and 1/180 with a 64-bit significand.  The compiler rounds these
// literals correctly, and 2*pi is pi scaled by a power of two.
inline constexpr Extended kPi = 3.14159265358979323846264338327950288L;
inline constexpr Extended kTwoPi = 6.28318530717958647692528676655900577L;
inline constexpr Extended kOneOver180 = 1.0L / 180.0L;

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
    if (!(r <= std::numeric_limits<Extended>::max() && r >= -std::numeric_limits<Extended>::max()))
        [[unlikely]] {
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

} // namespace x87
#endif

#if PALVORAN_SOFT_EXTENDED
namespace impl = soft;
#else
namespace impl = x87;
#endif

using impl::Cos;
using impl::Div;
using impl::Exp;
using impl::Extended;
using impl::kOneOver180;
using impl::kPi;
using impl::kStoreLimit;
using impl::kTwoPi;
using impl::RoundToInt32;
using impl::Sin;
using impl::Sqrt;
using impl::Store;

// A curve parameter as the border routines see it: rounded to nearest at 40
// significant bits, an exact half away from zero; 0 stays 0 (with its sign).
// A NaN throws EInvalidOp; an infinity, or a value that rounds beyond the
// double range, throws EOverflow.
double Round40(double t);

} // namespace rt
