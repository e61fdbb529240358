// Sine, cosine, exponential and decimal input correctly rounded to the
// extended format through MPFR, so that the value does not depend on the
// machine's maths library (glibc's sinl, cosl and expl miss the nearest
// value now and then, and other platforms have no 64-bit-significand
// functions at all).
// The intmax_t functions of mpfr.h need these first.
#include <cinttypes>
#include <cstdint>

#ifdef MPFR_USE_MINI_GMP
// mini-gmp has no random state, and mpfr.h names one in declarations we
// never call; MPFR built on mini-gmp uses this same type.
typedef long int gmp_randstate_t[1];
#endif
#include <mpfr.h>

#include "runtime/extended.h"

namespace rt {

namespace {

constexpr mpfr_prec_t kPrecision = 64;
// MPFR writes a value as m * 2^e with 1/2 <= m < 1.  The largest finite
// extended value is below 2^16384; the smallest denormal is 2^-16445 =
// 1/2 * 2^-16444.
constexpr mpfr_exp_t kEmax = 16384;
constexpr mpfr_exp_t kEmin = -16444;

// The extended exponent range for the life of one computation; the
// previous one (per thread in MPFR's usual build) comes back afterwards.
class ExtendedRange {
public:
    ExtendedRange() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        mpfr_set_emin(kEmin);
        mpfr_set_emax(kEmax);
    }
    ~ExtendedRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    ExtendedRange(const ExtendedRange&) = delete;
    ExtendedRange& operator=(const ExtendedRange&) = delete;

private:
    mpfr_exp_t emin_;
    mpfr_exp_t emax_;
};

class Number {
public:
    Number() { mpfr_init2(x_, kPrecision); }
    ~Number() { mpfr_clear(x_); }
    Number(const Number&) = delete;
    Number& operator=(const Number&) = delete;
    mpfr_ptr get() { return x_; }

private:
    mpfr_t x_;
};

// Exact: 64 bits fit, and the exponent lies in the range.
void Set(mpfr_ptr out, SoftExtended v)
{
    if (v.IsNaN()) {
        mpfr_set_nan(out);
    } else if (v.IsInf()) {
        mpfr_set_inf(out, v.SignBit() ? -1 : 1);
    } else if (v.IsZero()) {
        mpfr_set_zero(out, v.SignBit() ? -1 : 1);
    } else {
        const int e = v.BiasedExponent() == 0 ? 1 : v.BiasedExponent();
        mpfr_set_uj_2exp(out, v.Significand(), e - SoftExtended::kBias - 63, MPFR_RNDN);
        if (v.SignBit())
            mpfr_neg(out, out, MPFR_RNDN);
    }
}

// `x` already rounded to the format (mpfr_subnormalize done): exact.
SoftExtended Get(mpfr_ptr x)
{
    if (mpfr_nan_p(x))
        return SoftExtended::DefaultNaN();
    const bool negative = mpfr_signbit(x) != 0;
    if (mpfr_inf_p(x))
        return SoftExtended::Infinity(negative);
    if (mpfr_zero_p(x))
        return negative ? -SoftExtended() : SoftExtended();
    // |x| = significand * 2^(e - 64), the significand a 64-bit integer.
    const mpfr_exp_t e = mpfr_get_exp(x);
    Number scaled;
    mpfr_abs(scaled.get(), x, MPFR_RNDN);
    mpfr_set_exp(scaled.get(), 64);
    const std::uint64_t significand = mpfr_get_uj(scaled.get(), MPFR_RNDN);
    return SoftExtended::Scaled(negative, significand, e - 64);
}

using Function = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

SoftExtended Apply(Function f, SoftExtended v)
{
    // A NaN goes through quieted, as the unit passes it on.
    if (v.IsNaN())
        return v + 0;
    ExtendedRange range;
    Number x;
    Number y;
    Set(x.get(), v);
    const int inexact = f(y.get(), x.get(), MPFR_RNDN);
    // Rounds once more, to the fewer bits of a denormal, taking the first
    // rounding's direction into account: no double rounding.
    mpfr_subnormalize(y.get(), inexact, MPFR_RNDN);
    return Get(y.get());
}

#ifdef MPFR_USE_MINI_GMP
// MPFR on mini-gmp takes microseconds a call, and turning the view asks for
// the sine and cosine of the same few angles again and again: the last
// results are kept, by the argument's bits.  A function of the argument
// alone (the range is set afresh each call), so a kept result is the one
// Apply would give.
constexpr bool kKeepResults = true;
#else
constexpr bool kKeepResults = false;
#endif

template <Function f>
SoftExtended Remembered(SoftExtended v)
{
    if constexpr (!kKeepResults) {
        return Apply(f, v);
    } else {
        struct Kept {
            bool valid;
            std::uint16_t signExponent;
            std::uint64_t significand;
            SoftExtended result;
        };
        static Kept kept[256];
        const std::uint64_t bits = v.Significand();
        Kept& slot = kept[(bits ^ (bits >> 11) ^ (bits >> 32) ^ v.SignExponent()) & 255];
        if (slot.valid && slot.significand == bits && slot.signExponent == v.SignExponent())
            return slot.result;
        const SoftExtended result = Apply(f, v);
        slot = {true, v.SignExponent(), bits, result};
        return result;
    }
}

} // namespace

SoftExtended CorrectlyRoundedSin(SoftExtended v) { return Remembered<mpfr_sin>(v); }
SoftExtended CorrectlyRoundedCos(SoftExtended v) { return Remembered<mpfr_cos>(v); }
SoftExtended CorrectlyRoundedExp(SoftExtended v) { return Remembered<mpfr_exp>(v); }

SoftExtended DecimalToExtended(const char* text)
{
    ExtendedRange range;
    Number y;
    const int inexact = mpfr_strtofr(y.get(), text, nullptr, 10, MPFR_RNDN);
    mpfr_subnormalize(y.get(), inexact, MPFR_RNDN);
    return Get(y.get());
}

} // namespace rt
