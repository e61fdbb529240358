#pragma once
// The x87 extended format done in integer arithmetic, for machines whose
// `long double` is something else (and for builds that ask for it on x86-64
// too): a 64-bit significand with an explicit integer bit, a 15-bit exponent
// biased by 16383, round to nearest with ties to even, gradual underflow
// through denormals.  Every result, NaNs and their payloads included, is
// the one the x87 unit delivers at 64-bit precision control with all its
// exceptions masked; raising the program's errors is left to the checked
// helpers in extended.h, as it is for `long double`.
//
// Only canonical encodings are ever produced; the non-canonical x87
// encodings (unnormals, pseudo-denormals, pseudo-NaNs) are not supported as
// operands.
#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

#if !defined(__SIZEOF_INT128__)
#error "SoftExtended needs unsigned __int128 (GCC or Clang on a 64-bit target)"
#endif

namespace rt {

// std::bit_cast where the C++ library has it; else the compiler builtin it
// is made of (emscripten's libc++ predates it).
template <class To, class From>
constexpr To BitCast(const From& from) noexcept
{
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<To>(from);
#else
    return __builtin_bit_cast(To, from);
#endif
}

class SoftExtended {
public:
    static constexpr int kBias = 16383;
    static constexpr int kMaxExponent = 0x7fff;
    static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

    // +0.
    constexpr SoftExtended() noexcept = default;

    // Exact.
    constexpr SoftExtended(double d) noexcept : SoftExtended(FromDouble(d)) {}
    constexpr SoftExtended(float f) noexcept : SoftExtended(FromDouble(f)) {}
    template <std::integral I>
    constexpr SoftExtended(I i) noexcept : SoftExtended(FromInteger(i))
    {
    }
    // A `long double` literal or value would carry the compiler's own format
    // (binary128 on 64-bit ARM, plain double elsewhere): mixing it in must
    // fail to compile rather than round differently per machine.
    SoftExtended(long double) = delete;

    // The raw encoding: sign and biased exponent, and the significand.
    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand) noexcept
    {
        SoftExtended r;
        r.se_ = signExponent;
        r.sig_ = significand;
        return r;
    }
    constexpr std::uint16_t SignExponent() const noexcept { return se_; }
    constexpr std::uint64_t Significand() const noexcept { return sig_; }

    // (-1)^negative * significand * 2^exponent, rounded to the format.
    static constexpr SoftExtended Scaled(bool negative, std::uint64_t significand,
                                         std::int64_t exponent) noexcept
    {
        if (significand == 0)
            return Zero(negative);
        const int shift = std::countl_zero(significand);
        // Far outside the range the result is 0 or infinity whatever the
        // exact exponent; clamping keeps the arithmetic in an int.
        std::int64_t e = exponent - shift + kBias + 63;
        if (e > 2 * kMaxExponent)
            e = 2 * kMaxExponent;
        if (e < -200)
            e = -200;
        return RoundPack(negative, static_cast<int>(e), significand << shift, 0);
    }

    static constexpr SoftExtended Infinity(bool negative = false) noexcept
    {
        return FromBits(static_cast<std::uint16_t>(kMaxExponent | (negative ? 0x8000 : 0)), kIntegerBit);
    }
    // The x87 "real indefinite", the NaN that an invalid operation delivers.
    static constexpr SoftExtended DefaultNaN() noexcept { return FromBits(0xffff, kIntegerBit | kQuietBit); }
    static constexpr SoftExtended Max() noexcept { return FromBits(kMaxExponent - 1, ~std::uint64_t{0}); }

    constexpr bool SignBit() const noexcept { return (se_ & 0x8000) != 0; }
    constexpr int BiasedExponent() const noexcept { return se_ & 0x7fff; }
    constexpr bool IsNaN() const noexcept { return BiasedExponent() == kMaxExponent && (sig_ << 1) != 0; }
    constexpr bool IsInf() const noexcept { return BiasedExponent() == kMaxExponent && (sig_ << 1) == 0; }
    constexpr bool IsFinite() const noexcept { return BiasedExponent() != kMaxExponent; }
    constexpr bool IsZero() const noexcept { return BiasedExponent() == 0 && sig_ == 0; }

    // Rounded to nearest, ties to even; beyond the double range an
    // infinity, below it gradual underflow to a denormal or 0, as the unit's
    // store to a double does.
    explicit constexpr operator double() const noexcept { return BitCast<double>(ToDoubleBits()); }

    // Truncated, as a C++ cast; out of range or NaN gives the x87 "integer
    // indefinite" -2^31 (a cast would be undefined there).
    explicit constexpr operator std::int32_t() const noexcept;

    // Nearest integer, ties to even, as a 64-bit integer; the caller has
    // made sure that it fits.
    constexpr std::int64_t RoundToInteger() const noexcept;

    constexpr SoftExtended operator-() const noexcept { return FromBits(se_ ^ 0x8000, sig_); }
    constexpr SoftExtended operator+() const noexcept { return *this; }

    friend constexpr SoftExtended operator+(SoftExtended a, SoftExtended b) noexcept
    {
        return AddSub(a, b, false);
    }
    friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) noexcept
    {
        return AddSub(a, b, true);
    }
    friend constexpr SoftExtended operator*(SoftExtended a, SoftExtended b) noexcept
    {
        return Multiply(a, b);
    }
    friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) noexcept { return Divide(a, b); }

    constexpr SoftExtended& operator+=(SoftExtended b) noexcept { return *this = *this + b; }
    constexpr SoftExtended& operator-=(SoftExtended b) noexcept { return *this = *this - b; }
    constexpr SoftExtended& operator*=(SoftExtended b) noexcept { return *this = *this * b; }
    constexpr SoftExtended& operator/=(SoftExtended b) noexcept { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered, -0 equals +0.
    friend constexpr bool operator==(SoftExtended a, SoftExtended b) noexcept { return Compare(a, b) == 0; }
    friend constexpr bool operator!=(SoftExtended a, SoftExtended b) noexcept { return Compare(a, b) != 0; }
    friend constexpr bool operator<(SoftExtended a, SoftExtended b) noexcept { return Compare(a, b) == -1; }
    friend constexpr bool operator>(SoftExtended a, SoftExtended b) noexcept { return Compare(a, b) == 1; }
    friend constexpr bool operator<=(SoftExtended a, SoftExtended b) noexcept
    {
        const int c = Compare(a, b);
        return c == -1 || c == 0;
    }
    friend constexpr bool operator>=(SoftExtended a, SoftExtended b) noexcept
    {
        const int c = Compare(a, b);
        return c == 1 || c == 0;
    }

    // Square root as the unit's fsqrt: a negative operand (not -0) gives
    // the default NaN, sqrt(-0) is -0.
    friend constexpr SoftExtended sqrt(SoftExtended v) noexcept { return SquareRoot(v); }

private:
    using U128 = unsigned __int128;

    // Finite non-zero value taken apart: sig has its top bit set and the
    // value is sig * 2^(exp - kBias - 63); exp < 1 for denormals.
    struct Parts {
        bool negative;
        int exp;
        std::uint64_t sig;
    };

    std::uint64_t sig_ = 0;
    std::uint16_t se_ = 0;

    static constexpr SoftExtended Zero(bool negative) noexcept { return FromBits(negative ? 0x8000 : 0, 0); }

    constexpr Parts Unpack() const noexcept
    {
        const int e = BiasedExponent();
        if (e == 0) {
            // Denormal: the value is sig * 2^(1 - kBias - 63).
            const int shift = std::countl_zero(sig_);
            return {SignBit(), 1 - shift, sig_ << shift};
        }
        return {SignBit(), e, sig_};
    }

    // The value (hi + lo / 2^64) * 2^(e - kBias - 63), hi with its top bit
    // set, rounded to the format.  Bits below the rounding position may be
    // summarised by a sticky 1 in lo's lowest bit: every rounding boundary
    // lies at a multiple of 2^63 in lo, so this never changes the result.
    static constexpr SoftExtended RoundPack(bool negative, int e, std::uint64_t hi, std::uint64_t lo) noexcept
    {
        if (e < 1) {
            // Gradual underflow: shift into the denormal position first,
            // then round once.
            const int s = 1 - e;
            if (s >= 128) {
                lo = 1;
                hi = 0;
            } else if (s > 64) {
                lo = (hi >> (s - 64)) | (((hi << (128 - s)) | lo) != 0 ? 1 : 0);
                hi = 0;
            } else if (s == 64) {
                lo = hi | (lo != 0 ? 1 : 0);
                hi = 0;
            } else {
                lo = (hi << (64 - s)) | (lo >> s) | ((lo << (64 - s)) != 0 ? 1 : 0);
                hi >>= s;
            }
            e = 0;
        }
        // Added without a branch: whether it rounds up is a coin toss for
        // the processor's predictor.
        const bool up = lo > kIntegerBit || (lo == kIntegerBit && (hi & 1) != 0);
        hi += up ? 1 : 0;
        if (up && hi == 0) [[unlikely]] {
            hi = kIntegerBit;
            ++e;
        } else if (e == 0 && (hi & kIntegerBit) != 0) {
            e = 1; // a denormal rounded up to the smallest normal
        }
        if (e >= kMaxExponent)
            return Infinity(negative);
        return FromBits(static_cast<std::uint16_t>(e | (negative ? 0x8000 : 0)), hi);
    }

    // x87 choice among NaN operands: a quiet NaN over a signalling one,
    // else the larger significand, else the positive one; always quieted.
    static constexpr SoftExtended PropagateNaN(SoftExtended a, SoftExtended b) noexcept
    {
        SoftExtended pick = a;
        if (!a.IsNaN()) {
            pick = b;
        } else if (b.IsNaN()) {
            const bool aQuiet = (a.sig_ & kQuietBit) != 0;
            const bool bQuiet = (b.sig_ & kQuietBit) != 0;
            if (aQuiet != bQuiet)
                pick = aQuiet ? a : b;
            else if (a.sig_ != b.sig_)
                pick = a.sig_ > b.sig_ ? a : b;
            else
                pick = a.SignBit() ? b : a;
        }
        pick.sig_ |= kQuietBit;
        return pick;
    }

    static constexpr SoftExtended AddSub(SoftExtended a, SoftExtended b, bool subtract) noexcept
    {
        if (a.BiasedExponent() == kMaxExponent || b.BiasedExponent() == kMaxExponent) {
            if (a.IsNaN() || b.IsNaN())
                return PropagateNaN(a, b);
            const bool bNegative = b.SignBit() != subtract;
            if (a.IsInf() && b.IsInf())
                return a.SignBit() == bNegative ? a : DefaultNaN();
            return a.IsInf() ? a : Infinity(bNegative);
        }
        if (subtract)
            b = -b;
        if (b.IsZero()) {
            // -0 + -0 is -0; +0 + -0 is +0 when rounding to nearest.
            if (a.IsZero())
                return Zero(a.SignBit() && b.SignBit());
            return a;
        }
        if (a.IsZero())
            return b;

        const Parts pa = a.Unpack();
        const Parts pb = b.Unpack();
        // x the larger magnitude; selected rather than swapped in a branch.
        const bool swap = pa.exp < pb.exp || (pa.exp == pb.exp && pa.sig < pb.sig);
        const Parts x{swap ? pb.negative : pa.negative, swap ? pb.exp : pa.exp, swap ? pb.sig : pa.sig};
        const Parts y{swap ? pa.negative : pb.negative, swap ? pa.exp : pb.exp, swap ? pa.sig : pb.sig};
        const int d = x.exp - y.exp;
        // y's significand aligned to x's, with a sticky bit for what falls
        // off the 128-bit window.
        std::uint64_t yh = y.sig;
        std::uint64_t yl = 0;
        if (d >= 128) {
            yh = 0;
            yl = 1;
        } else if (d > 64) {
            yl = (yh >> (d - 64)) | ((yh << (128 - d)) != 0 ? 1 : 0);
            yh = 0;
        } else if (d == 64) {
            yl = yh;
            yh = 0;
        } else if (d > 0) {
            yl = yh << (64 - d);
            yh >>= d;
        }

        int e = x.exp;
        std::uint64_t hi;
        std::uint64_t lo;
        if (x.negative == y.negative) {
            lo = yl;
            hi = x.sig + yh;
            if (hi < x.sig) {
                lo = (lo >> 1) | (hi << 63) | (lo & 1);
                hi = (hi >> 1) | kIntegerBit;
                ++e;
            }
        } else {
            const U128 diff = (U128{x.sig} << 64) - ((U128{yh} << 64) | yl);
            if (diff == 0)
                return Zero(false);
            // Exact when d <= 1; otherwise at most one place of cancellation,
            // far above the sticky bit.
            const std::uint64_t dh = static_cast<std::uint64_t>(diff >> 64);
            const int shift =
                dh != 0 ? std::countl_zero(dh) : 64 + std::countl_zero(static_cast<std::uint64_t>(diff));
            const U128 n = diff << shift;
            hi = static_cast<std::uint64_t>(n >> 64);
            lo = static_cast<std::uint64_t>(n);
            e -= shift;
        }
        return RoundPack(x.negative, e, hi, lo);
    }

    static constexpr SoftExtended Multiply(SoftExtended a, SoftExtended b) noexcept
    {
        const bool negative = a.SignBit() != b.SignBit();
        if (a.BiasedExponent() == kMaxExponent || b.BiasedExponent() == kMaxExponent) {
            if (a.IsNaN() || b.IsNaN())
                return PropagateNaN(a, b);
            if (a.IsZero() || b.IsZero())
                return DefaultNaN();
            return Infinity(negative);
        }
        if (a.IsZero() || b.IsZero())
            return Zero(negative);
        const Parts x = a.Unpack();
        const Parts y = b.Unpack();
        U128 p = U128{x.sig} * y.sig;
        int e = x.exp + y.exp - kBias + 1;
        if ((p >> 127) == 0) {
            p <<= 1;
            --e;
        }
        return RoundPack(negative, e, static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p));
    }

    // (high * 2^64 + low) / divisor for high < divisor: quotient and
    // remainder.
    static constexpr void DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                     std::uint64_t& quotient, std::uint64_t& remainder) noexcept
    {
#if defined(__x86_64__)
        if (!std::is_constant_evaluated()) {
            // One divq: high < divisor, so the quotient fits.  The generic
            // 128-bit division is a library call several times slower.
            asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor));
            return;
        }
#endif
        const U128 n = (U128{high} << 64) | low;
        quotient = static_cast<std::uint64_t>(n / divisor);
        remainder = static_cast<std::uint64_t>(n % divisor);
    }

    // Where rest / divisor (0 <= rest < divisor) lies against one half, as
    // bits below the rounding position.
    static constexpr std::uint64_t FractionBits(std::uint64_t rest, std::uint64_t divisor) noexcept
    {
        if (rest == 0)
            return 0;
        const std::uint64_t other = divisor - rest;
        if (rest == other)
            return kIntegerBit;
        return rest > other ? kIntegerBit | (kIntegerBit >> 1) : kIntegerBit >> 1;
    }

    static constexpr SoftExtended Divide(SoftExtended a, SoftExtended b) noexcept
    {
        const bool negative = a.SignBit() != b.SignBit();
        if (a.BiasedExponent() == kMaxExponent || b.BiasedExponent() == kMaxExponent) {
            if (a.IsNaN() || b.IsNaN())
                return PropagateNaN(a, b);
            if (a.IsInf())
                return b.IsInf() ? DefaultNaN() : Infinity(negative);
            return Zero(negative); // finite / infinity
        }
        if (b.IsZero())
            return a.IsZero() ? DefaultNaN() : Infinity(negative);
        if (a.IsZero())
            return Zero(negative);
        const Parts x = a.Unpack();
        const Parts y = b.Unpack();
        std::uint64_t q = 0;
        std::uint64_t r = 0;
        if (x.sig >= y.sig) {
            // The quotient x.sig * 2^64 / y.sig is 2^64 + q with 65 bits:
            // the lowest is the rounding bit, the remainder the sticky one.
            DivideWide(x.sig - y.sig, 0, y.sig, q, r);
            const std::uint64_t hi = (q >> 1) | kIntegerBit;
            const std::uint64_t lo = (q << 63) | (r != 0 ? 1 : 0);
            return RoundPack(negative, x.exp - y.exp + kBias, hi, lo);
        }
        DivideWide(x.sig, 0, y.sig, q, r);
        return RoundPack(negative, x.exp - y.exp + kBias - 1, q, FractionBits(r, y.sig));
    }

    // floor(sqrt(n)) for 2^126 <= n < 2^128.
    static constexpr std::uint64_t IntegerSqrt(U128 n) noexcept
    {
        // Newton's iteration from above decreases monotonically to the
        // floor; starting at 2^64 - 1 it takes a few steps more than from a
        // floating-point estimate but stays exact and constexpr.
        std::uint64_t s = ~std::uint64_t{0};
        for (;;) {
            const U128 t = (U128{s} + n / s) >> 1;
            if (t >= s)
                break;
            s = static_cast<std::uint64_t>(t);
        }
        return s;
    }

    static constexpr SoftExtended SquareRoot(SoftExtended v) noexcept
    {
        if (v.IsNaN())
            return PropagateNaN(v, v);
        if (v.IsZero())
            return v;
        if (v.SignBit())
            return DefaultNaN();
        if (v.IsInf())
            return v;
        const Parts x = v.Unpack();
        // value = sig * 2^E; make the power even and the radicand 127 or
        // 128 bits long, so that its root has exactly 64.
        const int E = x.exp - kBias - 63;
        const bool odd = (E & 1) != 0;
        const U128 n = U128{x.sig} << (odd ? 63 : 64);
        const int half = (E - (odd ? 63 : 64)) / 2;
        const std::uint64_t s = IntegerSqrt(n);
        const U128 rest = n - U128{s} * s;
        // A root is never exactly halfway: (s + 1/2)^2 is no integer.  It
        // lies above the half when n - s^2 > s.
        const std::uint64_t lo =
            rest == 0 ? 0 : (rest > s ? kIntegerBit | (kIntegerBit >> 1) : kIntegerBit >> 1);
        return RoundPack(false, half + kBias + 63, s, lo);
    }

    // 0 equal, -1 less, 1 greater, 2 unordered.
    static constexpr int Compare(SoftExtended a, SoftExtended b) noexcept
    {
        if (a.IsNaN() || b.IsNaN())
            return 2;
        if (a.IsZero() && b.IsZero())
            return 0;
        if (a.SignBit() != b.SignBit())
            return a.SignBit() ? -1 : 1;
        int magnitude = 0;
        if (a.BiasedExponent() != b.BiasedExponent())
            magnitude = a.BiasedExponent() < b.BiasedExponent() ? -1 : 1;
        else if (a.sig_ != b.sig_)
            magnitude = a.sig_ < b.sig_ ? -1 : 1;
        return a.SignBit() ? -magnitude : magnitude;
    }

    static constexpr SoftExtended FromDouble(double d) noexcept
    {
        const std::uint64_t bits = BitCast<std::uint64_t>(d);
        const bool negative = (bits >> 63) != 0;
        const int e = static_cast<int>((bits >> 52) & 0x7ff);
        const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
        const std::uint16_t sign = negative ? 0x8000 : 0;
        if (e == 0x7ff) {
            if (fraction == 0)
                return Infinity(negative);
            // Loading a signalling NaN quiets it.
            return FromBits(sign | kMaxExponent, kIntegerBit | kQuietBit | (fraction << 11));
        }
        if (e == 0) {
            if (fraction == 0)
                return Zero(negative);
            const int shift = std::countl_zero(fraction);
            // fraction * 2^-1074 = (fraction << shift) * 2^(-1074 - shift).
            return FromBits(static_cast<std::uint16_t>(sign | (-1074 - shift + kBias + 63)),
                            fraction << shift);
        }
        return FromBits(static_cast<std::uint16_t>(sign | (e - 1023 + kBias)),
                        kIntegerBit | (fraction << 11));
    }

    template <std::integral I>
    static constexpr SoftExtended FromInteger(I i) noexcept
    {
        if constexpr (std::is_signed_v<I>) {
            const bool negative = i < 0;
            // The magnitude of the most negative value fits once unsigned.
            const std::uint64_t magnitude =
                negative ? ~static_cast<std::uint64_t>(static_cast<std::int64_t>(i)) + 1
                         : static_cast<std::uint64_t>(i);
            return Scaled(negative, magnitude, 0);
        } else {
            return Scaled(false, static_cast<std::uint64_t>(i), 0);
        }
    }

    constexpr std::uint64_t ToDoubleBits() const noexcept;
};

constexpr std::uint64_t SoftExtended::ToDoubleBits() const noexcept
{
    const std::uint64_t sign = SignBit() ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t infinity = std::uint64_t{0x7ff} << 52;
    if (IsNaN()) {
        // The payload's top bits, quieted.
        return sign | infinity | (std::uint64_t{1} << 51) | ((sig_ >> 11) & ((std::uint64_t{1} << 52) - 1));
    }
    if (IsInf())
        return sign | infinity;
    if (IsZero())
        return sign;
    const Parts x = Unpack();
    // The value is sig / 2^63 * 2^unbiased.
    const int unbiased = x.exp - kBias;
    if (unbiased > 1023)
        return sign | infinity;
    // Bits of sig that fall below a double's last place: 11 for a normal
    // result, more for a denormal one.
    const int drop = unbiased >= -1022 ? 11 : 11 + (-1022 - unbiased);
    std::uint64_t kept = 0;
    bool up = false;
    if (drop < 64) {
        kept = x.sig >> drop;
        const std::uint64_t rest = x.sig & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        up = rest > half || (rest == half && (kept & 1) != 0);
    } else if (drop == 64) {
        up = x.sig > kIntegerBit; // a tie goes to the even 0
    }
    kept += up ? 1 : 0;
    if (drop > 11)
        return sign | kept; // a carry into bit 52 makes it the smallest normal
    // kept holds the hidden bit, which adds one to the exponent field; a
    // rounding carry into bit 53 moves it up one more, up to infinity.
    return sign | ((static_cast<std::uint64_t>(unbiased + 1022) << 52) + kept);
}

constexpr SoftExtended::operator std::int32_t() const noexcept
{
    constexpr std::int32_t kIndefinite = INT32_MIN;
    if (!IsFinite())
        return kIndefinite;
    if (IsZero())
        return 0;
    const Parts x = Unpack();
    const int unbiased = x.exp - kBias;
    if (unbiased < 0)
        return 0;
    if (unbiased > 31)
        return kIndefinite;
    const std::uint64_t magnitude = x.sig >> (63 - unbiased);
    if (x.negative)
        return magnitude <= (std::uint64_t{1} << 31)
                   ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : kIndefinite;
    return magnitude < (std::uint64_t{1} << 31) ? static_cast<std::int32_t>(magnitude) : kIndefinite;
}

constexpr std::int64_t SoftExtended::RoundToInteger() const noexcept
{
    if (!IsFinite() || IsZero())
        return 0;
    const Parts x = Unpack();
    const int unbiased = x.exp - kBias;
    if (unbiased < -1)
        return 0; // below one half
    std::uint64_t magnitude;
    if (unbiased >= 63) {
        magnitude = x.sig; // no fraction bits; the caller keeps it in range
    } else {
        const int drop = 63 - unbiased; // 1 to 64
        const std::uint64_t kept = drop == 64 ? 0 : x.sig >> drop;
        const std::uint64_t rest = drop == 64 ? x.sig : x.sig & ((std::uint64_t{1} << drop) - 1);
        const std::uint64_t half = std::uint64_t{1} << (drop - 1);
        magnitude = kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
    }
    return x.negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

} // namespace rt
