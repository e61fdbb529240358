// The integer implementation of the extended format against the x87 unit,
// bit for bit, and the correctly rounded transcendentals on both paths.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "extended_cases.h"
#include "float_error_check.h"
#include "runtime/extended.h"
#include "soft_extended_compare.h"

namespace {

using rt::SoftExtended;
using rt_test::Bits;
using rt_test::kI;
using rt_test::kQ;

// Compile-time evaluation takes the generic 128-bit division instead of the
// divq instruction and must agree with it.
constexpr SoftExtended kThird = SoftExtended(1) / SoftExtended(3);
constexpr SoftExtended kSum = SoftExtended(0.1) + SoftExtended(0.2);
static_assert(SoftExtended(1) + SoftExtended(2) == SoftExtended(3));
static_assert(SoftExtended(-0.0) == SoftExtended(0) && (-SoftExtended(0)).SignBit());
static_assert(!(SoftExtended::DefaultNaN() == SoftExtended::DefaultNaN()));
static_assert(static_cast<double>(SoftExtended(0.1)) == 0.1);

TEST(SoftExtendedBasics, KnownValues)
{
    EXPECT_EQ(kThird.SignExponent(), 0x3ffd);
    EXPECT_EQ(kThird.Significand(), 0xaaaaaaaaaaaaaaab); // ...1010|1011 rounds up
    EXPECT_EQ(rt::soft::kOneOver180.Significand(), 0xb60b60b60b60b60b);
    // 1 + 2^-64 is a tie between 1 and 1 + 2^-63: to the even 1.
    EXPECT_EQ(SoftExtended(1) + Bits(0x3fff - 64, kI), SoftExtended(1));
    EXPECT_EQ(SoftExtended(1) + Bits(0x3fff - 64, kI | 1), Bits(0x3fff, kI | 1));
    // 2^-16445, the smallest denormal, halved: a tie to the even 0.
    EXPECT_TRUE((Bits(0, 1) / SoftExtended(2)).IsZero());
    EXPECT_EQ(Bits(0, 3) / SoftExtended(2), Bits(0, 2));
    EXPECT_EQ(static_cast<std::int32_t>(SoftExtended(-2.9)), -2);
    EXPECT_EQ(SoftExtended(2.5).RoundToInteger(), 2);
    EXPECT_EQ(SoftExtended(-3.5).RoundToInteger(), -4);
}

#if PALVORAN_X87_LONG_DOUBLE

using x87_ref::L;
using x87_ref::SameBits;

TEST(SoftExtendedAgainstX87, ConstantsAndCompileTimeResults)
{
    EXPECT_TRUE(SameBits(rt::soft::kPi, x87_ref::S(rt::x87::kPi)));
    EXPECT_TRUE(SameBits(rt::soft::kTwoPi, x87_ref::S(rt::x87::kTwoPi)));
    EXPECT_TRUE(SameBits(rt::soft::kOneOver180, x87_ref::S(rt::x87::kOneOver180)));
    EXPECT_TRUE(SameBits(rt::soft::kStoreLimit, x87_ref::S(rt::x87::kStoreLimit)));
    EXPECT_TRUE(SameBits(kThird, x87_ref::Div(1, 3)));
    EXPECT_TRUE(SameBits(kSum, x87_ref::Add(0.1, 0.2)));
}

TEST(SoftExtendedAgainstX87, EveryOperationOnTheHardCases)
{
    const std::vector<SoftExtended> cases = rt_test::HardCases();
    rt_test::Comparison c;
    for (const SoftExtended a : cases) {
        c.Unary(a);
        for (const SoftExtended b : cases)
            c.Pair(a, b);
    }
    // The double and int32 loads at their edges.
    const std::uint64_t doubles[] = {0,
                                     0x8000000000000000,
                                     1,
                                     0x000fffffffffffff,
                                     0x0010000000000000,
                                     0x3ff0000000000000,
                                     0x7fefffffffffffff,
                                     0x7ff0000000000000,
                                     0xfff0000000000000,
                                     0x7ff0000000000001,
                                     0x7ff8000000000000,
                                     0xfff8000000000123,
                                     0x7ff7ffffffffffff};
    const std::int32_t ints[] = {0, 1, -1, INT32_MAX, INT32_MIN, 0x40000001, -0x55555555};
    for (const std::uint64_t d : doubles)
        for (const std::int32_t i : ints)
            c.Loads(d, i);
    EXPECT_GT(c.checks(), 1000000u);
    EXPECT_EQ(c.mismatches(), 0u) << c.Report();
}

TEST(SoftExtendedAgainstX87, RandomOperandsAimedAtTheEdges)
{
    rt_test::Comparison c;
    rt_test::RandomSweep(c, 20240611, 400000);
    EXPECT_EQ(c.mismatches(), 0u) << c.Report();
}

// The comparison must see a difference of one unit in the last place, a
// zero's sign and a NaN's payload, in any one of the operations.
SoftExtended OneUlpOffInMultiplication(const char* op, SoftExtended r)
{
    if (std::string(op) != "mul" || !r.IsFinite() || r.IsZero() || (r.Significand() & 0xfff) != 0x123)
        return r;
    return SoftExtended::FromBits(r.SignExponent(), r.Significand() ^ 1);
}

TEST(SoftExtendedAgainstX87, NegativeControlCatchesOneUlp)
{
    rt_test::Comparison damaged(OneUlpOffInMultiplication);
    rt_test::RandomSweep(damaged, 20240611, 100000);
    EXPECT_GT(damaged.mismatches(), 10u);
    ASSERT_FALSE(damaged.examples().empty());
    EXPECT_EQ(damaged.examples().front().rfind("mul(", 0), 0u) << damaged.examples().front();

    const SoftExtended one(1);
    EXPECT_FALSE(SameBits(one, rt_test::Step(one, 1)));
    EXPECT_FALSE(SameBits(SoftExtended(0), -SoftExtended(0)));
    EXPECT_FALSE(SameBits(Bits(0x7fff, kI | kQ | 1), Bits(0x7fff, kI | kQ | 2)));
}

TEST(CorrectlyRounded, BothPathsGiveTheSameBits)
{
    // The angles the drawing uses, and random arguments of every size.
    std::vector<SoftExtended> args;
    for (int deg = -720; deg <= 720; ++deg)
        args.push_back(rt::soft::Store((rt::soft::kPi * deg) * rt::soft::kOneOver180));
    rt_test::Rng rng(7);
    const std::vector<SoftExtended> table = rt_test::HardCases();
    for (int i = 0; i < 3000; ++i)
        args.push_back(rt_test::RandomOperand(rng, table));
    for (const SoftExtended a : args) {
        using rt_test::Of;
        using rt_test::Run;
        using x87_ref::S;
        SCOPED_TRACE(rt_test::Hex(a));
        EXPECT_EQ(Run([&](rt_test::Outcome& o) { o = Of(rt::soft::Sin(a)); }),
                  Run([&](rt_test::Outcome& o) { o = Of(S(rt::x87::Sin(L(a)))); }));
        EXPECT_EQ(Run([&](rt_test::Outcome& o) { o = Of(rt::soft::Cos(a)); }),
                  Run([&](rt_test::Outcome& o) { o = Of(S(rt::x87::Cos(L(a)))); }));
        EXPECT_EQ(Run([&](rt_test::Outcome& o) { o = Of(rt::soft::Exp(a)); }),
                  Run([&](rt_test::Outcome& o) { o = Of(S(rt::x87::Exp(L(a)))); }));
    }
}

TEST(CorrectlyRounded, DecimalInputAgreesWithStrtold)
{
    // glibc's strtold rounds correctly to the x87 format; MPFR must give
    // the same, denormals and overflow included.
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "1",
                                      "0.1",
                                      "-2.5e-3",
                                      "1e4932",
                                      "1.18973149535723176502e4932",
                                      "1.18973149535723176508e4932",
                                      "1e-4951",
                                      "3.6e-4951",
                                      "1.8e-4951",
                                      "1.82e-4951",
                                      "3.64519953188247460253e-4951",
                                      "1.7976931348623158e308",
                                      "123456789012345678901234567890",
                                      "0.000000000000000000001e-300"};
    rt_test::Rng rng(11);
    for (int i = 0; i < 20000; ++i) {
        // sign?, 1 to 30 digits with perhaps a point among them, exponent.
        char buf[64];
        std::size_t n = 0;
        if (rng() & 1)
            buf[n++] = '-';
        const std::size_t digits = 1 + rng.Below(30);
        const std::size_t point = (rng() & 1) ? rng.Below(digits) : digits;
        for (std::size_t k = 0; k < digits; ++k) {
            if (k == point)
                buf[n++] = '.';
            buf[n++] = static_cast<char>('0' + rng.Below(10));
        }
        std::snprintf(buf + n, sizeof buf - n, "e%d", static_cast<int>(rng.Below(9900)) - 4950);
        texts.emplace_back(buf);
    }
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(SameBits(rt::DecimalToExtended(t.c_str()), x87_ref::S(strtold_l(t.c_str(), nullptr, c))));
    }
    freelocale(c);
}

#endif

TEST(CorrectlyRounded, KnownValuesAndErrors)
{
    using rt::soft::Cos;
    using rt::soft::Exp;
    using rt::soft::Sin;
    using rt_test::ExpectRaises;
    // e to 64 bits: 2.B7E151628AED2A6A BF71... rounds up.
    EXPECT_EQ(Exp(1), Bits(0x4000, 0xadf85458a2bb4a9b));
    EXPECT_EQ(Exp(0), SoftExtended(1));
    // kPi exceeds pi by 5.0165576126683320235e-20.
    EXPECT_EQ(Cos(rt::soft::kPi), SoftExtended(-1));
    const double s = static_cast<double>(Sin(rt::soft::kPi));
    EXPECT_NEAR(s, -5.0165576126683320235e-20, 1e-34);
    // The largest finite exponential and the first beyond the range.
    EXPECT_TRUE(Exp(11356).IsFinite());
    ExpectRaises(rt::FloatErrorKind::Overflow, [] { Exp(11357); });
    // Gradual underflow: e^-11390 lies among the denormals, e^-11400 below.
    EXPECT_EQ(Exp(-11390).BiasedExponent(), 0);
    EXPECT_FALSE(Exp(-11390).IsZero());
    EXPECT_TRUE(Exp(-11400).IsZero());
    // sin of the smallest denormal is itself.
    EXPECT_EQ(Sin(Bits(0, 1)), Bits(0, 1));
    ExpectRaises(rt::FloatErrorKind::InvalidOp, [] { Sin(SoftExtended::Infinity()); });
    ExpectRaises(rt::FloatErrorKind::InvalidOp, [] { Cos(SoftExtended::DefaultNaN()); });
}

} // namespace
