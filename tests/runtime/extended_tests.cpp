// Checked extended-precision arithmetic on the x87 path: constants, stores
// into doubles, the operations that raise errors, and rounding to pixel
// coordinates.  The integer implementation is held against it bit for bit
// in soft_extended_tests.cpp.  Last, the 40-bit rounding of the curve
// parameters, which both share.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "float_error_check.h"
#include "runtime/extended.h"

#if PALVORAN_X87_LONG_DOUBLE

namespace {

namespace x87 = rt::x87;

using rt::FloatErrorKind;
using rt::x87::Extended;
using rt_test::ExpectRaises;

// Most tests here walk a table of operands, call one function per row and compare the result
// exactly, with SCOPED_TRACE naming the row that failed. Rows that must fail go through
// ExpectRaises, and where a result would be assigned, the target is preset to show that the
// exception came before the assignment. The tests up to the #endif need a long double with a
// 64-bit significand and are built only where PALVORAN_X87_LONG_DOUBLE is set. The Round40 tests
// after it work on double and are built everywhere.
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();
constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

TEST(ExtendedConstants, AreTheNearest64BitValues)
{
    // pi = 0xC90FDAA2 2168C234 C4C6..., so the 65th bit is 1 and the last
    // kept bit rounds up.
    EXPECT_EQ(x87::kPi, 0xc.90fdaa22168c235p-2L);
    // Doubling is exact in binary, so the significand is the same as that of kPi and only the
    // exponent is one higher.
    EXPECT_EQ(x87::kTwoPi, 0xc.90fdaa22168c235p-1L);

    // 1/180 lies in [2^-8, 2^-7), so its 64-bit significand is it times
    // 2^71.  Nearest means that significand times 180 misses 2^71 by less
    // than half a unit times 180.
    const Extended scaled = std::ldexp(x87::kOneOver180, 71);
    // In [2^63, 2^64) one unit of the scaled value is one unit in the last place of the constant.
    // The range must also be settled before the cast to uint64_t below, which is undefined for a
    // value that does not fit.
    ASSERT_GE(scaled, 0x1p63L);
    ASSERT_LT(scaled, 0x1p64L);
    ASSERT_EQ(scaled, std::floor(scaled));
    // The product with 180 is close to 2^71, so 64-bit arithmetic would wrap.
    const unsigned __int128 significand = static_cast<std::uint64_t>(scaled);
    const unsigned __int128 target = static_cast<unsigned __int128>(1) << 71;
    const unsigned __int128 product = significand * 180;
    // The operands are unsigned, so the smaller is subtracted from the larger.
    const unsigned __int128 miss = product > target ? product - target : target - product;
    // Half of 180 is 90. 2^71 leaves the remainder 68 when divided by 180, so the nearest
    // significand misses by 68, while the next one up would miss by 112.
    EXPECT_LT(static_cast<std::uint64_t>(miss), 90u);
}

TEST(Store, RoundsToNearestDoubleTiesToEven)
{
    struct Case {
        const char* what;
        Extended in;
        double out;
    };
    // DBL_MAX is 2^1024 - 2^971, so the overflow tie lies at 2^1024 - 2^970, and a value 2^960
    // below it must still come down to DBL_MAX. At the small end 0x3p-1076 is three quarters of
    // the smallest denormal and rounds up to it, while exactly half of it ties to 0.
    const Case cases[] = {
        {"exact", -2.5L, -2.5},
        {"tie goes down to even", 1.0L + 0x1p-53L, 1.0},
        {"tie goes up to even", 1.0L + 0x3p-53L, 1.0 + 0x1p-51},
        {"above a tie goes up", 1.0L + 0x1p-53L + 0x1p-63L, 1.0 + 0x1p-52},
        {"largest double", DBL_MAX, DBL_MAX},
        {"just below the overflow tie", 0x1p1024L - 0x1p970L - 0x1p960L, DBL_MAX},
        {"just below the overflow tie, negative", -(0x1p1024L - 0x1p970L - 0x1p960L), -DBL_MAX},
        {"denormal", 0x3p-1076L, 0x1p-1074},
        {"half the smallest denormal ties to 0", 0x1p-1075L, 0.0},
        {"far below the double range", 1e-400L, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(x87::Store(c.in), c.out);
    }
    // Underflow keeps the sign of the value.
    EXPECT_TRUE(std::signbit(x87::Store(-1e-400L)));
}

TEST(Store, RaisesBeyondTheDoubleRange)
{
    struct Case {
        const char* what;
        Extended in;
        FloatErrorKind kind;
    };
    // The significand of DBL_MAX is odd, so the tie goes to the even neighbour 2^1024, which is no
    // double. An infinite input is reported as an overflow too, and not passed through.
    const Case cases[] = {
        {"overflow tie rounds up", 0x1p1024L - 0x1p970L, FloatErrorKind::Overflow},
        {"negative overflow tie", -(0x1p1024L - 0x1p970L), FloatErrorKind::Overflow},
        {"well beyond", 1e4000L, FloatErrorKind::Overflow},
        {"largest extended", -LDBL_MAX, FloatErrorKind::Overflow},
        {"infinity", kInf, FloatErrorKind::Overflow},
        {"negative infinity", -kInf, FloatErrorKind::Overflow},
        {"NaN", kNaN, FloatErrorKind::InvalidOp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double target = 7;
        ExpectRaises(c.kind, [&] { target = x87::Store(c.in); });
        EXPECT_EQ(target, 7) << "a failing store must leave its target as it was";
    }
}

TEST(CheckedOperations, RaiseTheirErrors)
{
    struct Case {
        const char* what;
        Extended (*op)();
        FloatErrorKind kind;
    };
    // Over a zero divisor the numerator decides the kind: any non-zero number, even the smallest
    // denormal, gives ZeroDivide, while 0 and NaN give InvalidOp. The lambdas capture nothing, so
    // they convert to plain function pointers and run only inside ExpectRaises.
    const Case cases[] = {
        {"1/0", [] { return x87::Div(1, 0); }, FloatErrorKind::ZeroDivide},
        {"-3/0", [] { return x87::Div(-3, 0); }, FloatErrorKind::ZeroDivide},
        {"1/-0", [] { return x87::Div(1, -0.0L); }, FloatErrorKind::ZeroDivide},
        {"tiny/0", [] { return x87::Div(LDBL_TRUE_MIN, 0); }, FloatErrorKind::ZeroDivide},
        {"0/0", [] { return x87::Div(0, 0); }, FloatErrorKind::InvalidOp},
        {"-0/0", [] { return x87::Div(-0.0L, 0); }, FloatErrorKind::InvalidOp},
        {"NaN/0", [] { return x87::Div(kNaN, 0); }, FloatErrorKind::InvalidOp},
        {"quotient beyond the extended range", [] { return x87::Div(LDBL_MAX, 0.5L); },
         FloatErrorKind::Overflow},
        {"sqrt(-1)", [] { return x87::Sqrt(-1); }, FloatErrorKind::InvalidOp},
        {"sqrt of the least negative value", [] { return x87::Sqrt(-LDBL_TRUE_MIN); },
         FloatErrorKind::InvalidOp},
        {"sqrt(NaN)", [] { return x87::Sqrt(kNaN); }, FloatErrorKind::InvalidOp},
        {"exp beyond the extended range", [] { return x87::Exp(11357); }, FloatErrorKind::Overflow},
        {"sin(inf)", [] { return x87::Sin(kInf); }, FloatErrorKind::InvalidOp},
        {"cos(inf)", [] { return x87::Cos(-kInf); }, FloatErrorKind::InvalidOp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRaises(c.kind, [&] { c.op(); });
    }
}

TEST(CheckedOperations, ComputeInExtendedPrecision)
{
    // 1/3 keeps 64 bits: it differs from the double quotient.
    EXPECT_NE(x87::Div(1, 3), static_cast<Extended>(1.0 / 3.0));
    EXPECT_EQ(x87::Div(-6, 4), -1.5L);
    // A quotient below the extended range underflows silently.
    EXPECT_EQ(x87::Div(LDBL_TRUE_MIN, 4), 0.0L);

    EXPECT_EQ(x87::Sqrt(6.25L), 2.5L);
    // Negative zero is the one operand with a minus sign that Sqrt must accept; the least negative
    // value already raises in the table above.
    const Extended minusZero = x87::Sqrt(-0.0L);
    EXPECT_EQ(minusZero, 0.0L);
    EXPECT_TRUE(std::signbit(minusZero));

    EXPECT_EQ(x87::Exp(0), 1.0L);
    EXPECT_EQ(x87::Exp(1), 0xa.df85458a2bb4a9bp-2L); // e, to 64 bits
    // The natural logarithm of LDBL_MAX is about 11356.52, so 11356 is the last whole argument
    // with a finite result, and 11357 raises above.
    EXPECT_TRUE(std::isfinite(x87::Exp(11356)));
    // Underflow gives 0 without an error, as in Div: the smallest denormal is about e^-11399.
    EXPECT_EQ(x87::Exp(-20000), 0.0L);

    // kPi exceeds pi by 5.0165576126683320235e-20; a sine formed in double
    // precision could not show that.
    EXPECT_NEAR(x87::Sin(x87::kPi), -5.0165576126683320235e-20L, 1e-34L);
    // The cosine is flat here: an argument error of 5e-20 changes it by about 1e-39, far below
    // half a unit in the last place, so the result is exactly -1.
    EXPECT_EQ(x87::Cos(x87::kPi), -1.0L);
    EXPECT_EQ(x87::Store(-0.5L * x87::Cos(x87::kTwoPi * 1)), -0.5);
}

TEST(RoundToInt32, RoundsHalvesToEven)
{
    struct Case {
        Extended in;
        std::int32_t out;
    };
    // A tie is settled before the range is judged. -2147483648.5 goes to the even -2147483648,
    // which fits, whereas 2147483647.5 would go to 2147483648 and is therefore among the raising
    // cases further down.
    const Case cases[] = {
        {312.5L, 312},
        {187.5L, 188},
        {437.5L, 438},
        {62.5L, 62},
        {-0.5L, 0},
        {-1.5L, -2},
        {2.5L, 2},
        {250.5L - 0x1p-56L, 250}, // one unit below a half
        {250.5L + 0x1p-56L, 251},
        {-187.5L, -188},
        {2147483647.4L, 2147483647},
        {2147483646.5L, 2147483646},
        {-2147483648.0L, std::numeric_limits<std::int32_t>::min()},
        {-2147483648.5L, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        // The trace narrows the operand to double, so 250.5 - 2^-56 is shown as 250.5.
        SCOPED_TRACE(static_cast<double>(c.in));
        EXPECT_EQ(x87::RoundToInt32(c.in), c.out);
    }
}

TEST(RoundToInt32, AgreesWithTheUnitsOwnRoundingEverywhereInRange)
{
    // Random values of every magnitude up to the ends of the range, and the
    // halves and near-halves around random integers.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    // A xorshift generator with a fixed start repeats the same values in each run. The state must
    // not be 0, since shifts and XORs would keep it there.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        // The shift is at most 30 and unit is below 1, so the magnitude of v stays below 2^30 and
        // no value can raise.
        const int shift = static_cast<int>(next() % 31);
        const Extended unit = static_cast<Extended>(next() >> 11) * 0x1p-53L;
        Extended v = unit * std::ldexp(1.0L, shift);
        if (next() & 1)
            v = -v;
        // Random fractions rarely hit a tie, so every fourth value is put on one. floor goes
        // downwards for negative values too: -2.3 becomes -3 + 0.5 = -2.5.
        if (i % 4 == 1)
            v = std::floor(v) + 0.5L;
        if (i % 4 == 2)
            v = std::floor(v) + 0.5L - 0x1p-40L;
        SCOPED_TRACE(static_cast<double>(v));
        // nearbyint follows the current rounding mode, so the comparison relies on the default, to
        // nearest with ties to even. ASSERT stops at the first mismatch instead of reporting up to
        // 200000.
        ASSERT_EQ(x87::RoundToInt32(v), static_cast<std::int32_t>(std::nearbyint(v)));
    }
}

TEST(RoundToInt32, RaisesOutsideTheInt32Range)
{
    const Extended cases[] = {
        2147483647.5L, 2147483648.0L, -2147483648.6L, -2147483649.0L, 1e30L, -1e30L, kInf, -kInf, kNaN,
    };
    for (const Extended in : cases) {
        SCOPED_TRACE(static_cast<double>(in));
        std::int32_t pixel = 42;
        ExpectRaises(FloatErrorKind::InvalidOp, [&] { pixel = x87::RoundToInt32(in); });
        EXPECT_EQ(pixel, 42);
    }
}

} // namespace

#endif

namespace {

using rt::FloatErrorKind;
using rt_test::ExpectRaises;

// ---------------------------------------------------------------------------
// The 40-bit curve parameter

TEST(Round40, RoundsTo40SignificantBitsHalfAwayFromZero)
{
    struct Case {
        const char* what;
        double in;
        double out;
    };
    // Between 1 and 2 the last of 40 bits is worth 2^-39, so 1 + 2^-40 is an exact half; ties to
    // even would give 1.0 there, not 1 + 2^-39. Denormals count their bits from their own leading
    // one: 2^45 + 1 units have 46 bits, the last six are rounded off, and 2^45 units remain, which
    // is 2^-1029.
    const Case cases[] = {
        {"0.02", 0.02, 0x1.47ae147ae2p-6},
        {"last loop parameter", 1.0 + 0x1p-51, 1.0},
        {"0.5", 0.5, 0.5},
        {"40 bits are kept", 1.0 + 0x1p-39, 1.0 + 0x1p-39},
        {"exact half goes away from zero", 1.0 + 0x1p-40, 1.0 + 0x1p-39},
        {"exact half, negative", -(1.0 + 0x1p-40), -(1.0 + 0x1p-39)},
        {"just below a half", 1.0 + 0x1p-40 - 0x1p-52, 1.0},
        {"just above a half", 1.0 + 0x1p-40 + 0x1p-52, 1.0 + 0x1p-39},
        {"half at an odd last bit", 3.0 + 0x1p-39 + 0x1p-40, 3.0 + 0x1p-38},
        {"carry into the next power", 2.0 - 0x1p-52, 2.0},
        {"denormal", 0x1p-1074, 0x1p-1074},
        {"denormal with 46 bits", 0x1p-1074 * (0x1p45 + 1), 0x1p-1029},
        {"0", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rt::Round40(c.in), c.out);
    }
    EXPECT_EQ(rt::Round40(0.02), 0.020000000000010232);
    EXPECT_TRUE(std::signbit(rt::Round40(-0.0)));
}

TEST(Round40, RaisesWhenNoDoubleResults)
{
    struct Case {
        const char* what;
        double in;
        FloatErrorKind kind;
    };
    // DBL_MAX has 53 one bits, so rounding to 40 carries all the way up to 2^1024, beyond the
    // largest double.
    const Case cases[] = {
        {"rounds past DBL_MAX", DBL_MAX, FloatErrorKind::Overflow},
        {"infinity", std::numeric_limits<double>::infinity(), FloatErrorKind::Overflow},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), FloatErrorKind::InvalidOp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRaises(c.kind, [&] { rt::Round40(c.in); });
    }
}

} // namespace
