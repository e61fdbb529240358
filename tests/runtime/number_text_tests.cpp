// The text rules: the number in an edit field, the two-decimal text of the
// upper y limit, the whole number of a spin edit, and the number texts of
// the files and labels; all of them the same in every locale.
#include <gtest/gtest.h>
#include <locale.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "float_error_check.h"
#include "runtime/extended.h"
#include "runtime/number_text.h"
#include "tests/support/locale_scope.h"

namespace {

using rt::FloatErrorKind;
using rt_test::ExpectRaises;

// ---------------------------------------------------------------------------
// The number in an edit field

TEST(EditNumber, ReadsTextByTheFieldRule)
{
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        // Well-formed numbers.
        {"-1", -1},
        {"1", 1},
        {"2.5e-1", 0.25},
        {".5", 0.5},
        {"+.5", 0.5},
        {"-.5", -0.5},
        {"1.", 1},
        {"  7", 7},
        {" -3.25", -3.25},
        {"5e-3", 0.005},
        {"1e+5", 100000},
        {"-2.5E+2", -250},
        {"0.1", 0.1},
        {"1.7976931348623157e308", DBL_MAX},
        // Above DBL_MAX but below the half-way point to the next power.
        {"1.7976931348623158e308", DBL_MAX},
        {"4.9406564584124654e-324", 0x1p-1074},
        {"1e-400", 0},
        // Values that give 0 without digits.
        {"", 0},
        {"   ", 0},
        {"+", 0},
        {"-", 0},
        {".", 0},
        {"-.", 0},
        {"e5", 0},
        {".e5", 0},
        {"-e3", 0},
        {"abc", 0},
        {"inf", 0},
        {"nan", 0},
        {"\t5", 0}, // only the blank is skipped
        // Not numbers: the digits of the number part before the first
        // misfit, run together.
        {"1,5", 1},
        {"-1 ", 1},
        {"2.5x", 25},
        {"1e", 1},
        {"1e+", 1},
        {"1e5x", 1},
        {"1e5 ", 1},
        {"-1.5e", 15},
        {"2.5e5x", 25},
        {"1.2.3", 12},
        {"12a34", 12},
        {"1 000", 1},
        {"0x10", 0},
        {"-0.07x", 7},
        {"12345678901234567890x", 12345678901234567890.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(rt::EditNumber(c.text), c.value);
    }
}

TEST(EditNumber, RoundsTo64BitsBeforeRoundingToDouble)
{
    // 1 + 2^-53 + 2^-70: correctly rounded to double it is 1 + 2^-52, but to
    // 64 bits it is 1 + 2^-53, a tie that then goes to the even double 1.
    EXPECT_EQ(rt::EditNumber("1.0000000000000001110231494954629083427022351315827108919620513916015625"),
              1.0);
    // 2^70 + 2^17 + 1: the same double rounding for a whole number, written
    // out and run together from a text that is not a number.
    EXPECT_EQ(rt::EditNumber("1180591620717411434497"), 0x1p70);
    EXPECT_EQ(rt::EditNumber("1180591620717411434497x"), 0x1p70);
}

TEST(EditNumber, RaisesOverflowBeyondTheDoubleRange)
{
    const std::string cases[] = {
        "1.7976931348623159e308",
        "-1.8e308",
        "1e4000",  // fits the extended range, not a double
        "1e99999", // beyond the extended range
        "1e99999999999999999999999",
        "2" + std::string(308, '0') + "x", // the run-together digits
        std::string(6000, '9') + ",",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE("text \"" + text.substr(0, 40) + "\"");
        double field = 7;
        ExpectRaises(FloatErrorKind::Overflow, [&] { field = rt::EditNumber(text); });
        EXPECT_EQ(field, 7);
    }
}

// ---------------------------------------------------------------------------
// The two-decimal text of the upper y limit

TEST(TwoDecimalText, WritesTheRoundedValue)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1.02, "1.02"},
        {0.5, "0.50"},
        {0.0, "0.00"},
        {-0.0, "0.00"}, // not below zero
        {99.999, "100.00"},
        {0.015, "0.02"}, // just below 0.015, but 0.01500... at 17 places
        {2.675, "2.67"}, // further below 2.675
        {9.995, "9.99"},
        {0.995, "1.00"},
        {0.125, "0.13"}, // an exact half goes up, not to even
        {0.375, "0.38"},
        {0.0045, "0.00"},
        {1e-300, "0.00"},
        {0x1p-1074, "0.00"},
        {-0.001, "-0.00"},
        {1.01, "1.01"},
        {-4.04, "-4.04"},
        {12.345, "12.35"},
        {123456.785, "123456.79"},
        {-1234.5, "-1234.50"},
        // Past 18 significant digits the integer part is written with zeros.
        {1e18, "1000000000000000000.00"},
        {1e20, "100000000000000000000.00"},
        {0x1p100, "1267650600228229400000000000000.00"},
        {std::nextafter(0x1p120, 0.0), "1329227995784915730000000000000000000.00"},
        {-std::nextafter(0x1p120, 0.0), "-1329227995784915730000000000000000000.00"},
        // From 2^120 on: the exponent form.
        {0x1p120, " 1.3E+0036"},
        {-0x1p120, "-1.3E+0036"},
        {1.2e40, " 1.2E+0040"},   // 1.19999999999999999e40 at 18 digits
        {-1.25e50, "-1.2E+0050"}, // the double lies below 1.25e50
        {9.94e300, " 9.9E+0300"},
        {9.96e300, " 1.0E+0301"},
        {DBL_MAX, " 1.8E+0308"},
        // Never produced by the program, but must not break the formatter.
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::TwoDecimalText(c.value), c.text);
    }
}

TEST(TwoDecimalText, WritesDerivedUpperLimits)
{
    // Y2 = H * (X2 - X1) / W + Y1, formed with 64 bits and stored.
    struct Case {
        double x1, x2, y1;
        int width, height;
        const char* text;
    };
    const Case cases[] = {
        {-1, 1, -1, 500, 505, "1.02"}, {0, 1, 0, 500, 505, "1.01"},       {2, -2, 0, 500, 505, "-4.04"},
        {-1, 1, -1, 600, 505, "0.68"}, {0, 0, -0.001, 500, 505, "-0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const rt::Extended sum =
            rt::Div(static_cast<rt::Extended>(c.height) * (static_cast<rt::Extended>(c.x2) - c.x1), c.width) +
            c.y1;
        EXPECT_EQ(rt::TwoDecimalText(rt::Store(sum)), c.text);
    }
}

TEST(TwoDecimalText, WritesEveryHundredthExactly)
{
    // The double nearest k/100 is off by far less than the first rounding
    // step, so the text must show k itself.  Covers carries into the integer
    // part and both rounding paths (below 10 and from 10 on).
    for (long k = 0; k <= 200000; ++k) {
        std::string digits = std::to_string(k);
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
        const std::string expected =
            digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
        const double v = static_cast<double>(k) / 100.0;
        ASSERT_EQ(rt::TwoDecimalText(v), expected) << "k = " << k;
        if (k != 0) {
            ASSERT_EQ(rt::TwoDecimalText(-v), "-" + expected) << "k = " << k;
        }
    }
}

bool HasFixedShape(const std::string& s)
{
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    const std::size_t point = s.find('.');
    if (point == std::string::npos || point == i || point + 3 != s.size())
        return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (k != point && !(s[k] >= '0' && s[k] <= '9'))
            return false;
    return true;
}

bool HasExponentShape(const std::string& s)
{
    auto digit = [&](std::size_t k) { return s[k] >= '0' && s[k] <= '9'; };
    return s.size() == 10 && (s[0] == ' ' || s[0] == '-') && digit(1) && s[1] != '0' && s[2] == '.' &&
           digit(3) && s[4] == 'E' && s[5] == '+' && digit(6) && digit(7) && digit(8) && digit(9);
}

TEST(TwoDecimalText, HasTheRightShapeForAnyDouble)
{
    std::mt19937_64 rng(20050101);
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t bits = rng();
        double v;
        static_assert(sizeof v == sizeof bits);
        std::memcpy(&v, &bits, sizeof v);
        const std::string s = rt::TwoDecimalText(v);
        if (std::isnan(v)) {
            ASSERT_EQ(s, "NAN");
        } else if (std::isinf(v)) {
            ASSERT_EQ(s, v < 0 ? "-INF" : "INF");
        } else if (std::fabs(v) >= 0x1p120) {
            ASSERT_TRUE(HasExponentShape(s)) << s;
            ASSERT_EQ(s[0] == '-', v < 0) << s;
        } else {
            ASSERT_TRUE(HasFixedShape(s)) << s;
            ASSERT_EQ(s[0] == '-', v < 0) << s;
            ASSERT_LE(s.size(), 41u) << s; // 37 integer digits at most
        }
    }
}

// ---------------------------------------------------------------------------
// Whole numbers and spin edits

TEST(SpinValue, ReadsAWholeNumberOrGivesTheMinimum)
{
    struct Case {
        std::string text;
        std::optional<std::int32_t> whole;
    };
    const Case cases[] = {
        {"20", 20},
        {"120", 120},
        {"0", 0},
        {"+0", 0},
        {"-0", 0},
        {" 5", 5},
        {"   +89", 89},
        {"-3", -3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"000000000000000000002147483647", 2147483647},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1,5", std::nullopt},
        {"- 5", std::nullopt},
        {"+-5", std::nullopt},
        {"\t5", std::nullopt},
        {"0x10", std::nullopt},
        {"1e2", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4294967297", std::nullopt}, // wraps to 1 in 32 bits
        {"99999999999999999999", std::nullopt},
        {"99999999999999999999x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(rt::WholeNumber(c.text), c.whole);
        EXPECT_EQ(rt::SpinValue(c.text, 1), c.whole.value_or(1));
    }
    // The minimum is the caller's.
    EXPECT_EQ(rt::SpinValue("x", -40), -40);
}

// The spin edits' range rules, shared by the windows and the page: the
// angles' 1 to 89 in steps of 5, the ends of int, and a range whose minimum
// exceeds its maximum (the minimum is tested first).
TEST(SpinRules, StepAndBringIntoRange)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Step {
        std::int32_t value;
        std::int64_t delta;
        std::int32_t low, high, expected;
    };
    const Step steps[] = {
        {30, 5, 1, 89, 35},          {30, -5, 1, 89, 25},
        {87, 5, 1, 89, 89},          {3, -5, 1, 89, 1},
        {89, 5, 1, 89, 89},          {1, -5, 1, 89, 1},
        {-40, 5, 1, 89, 1},          {500, -5, 1, 89, 89},
        {kMax, 5, 1, 89, 89},        {kMin, -5, 1, 89, 1},
        {kMax, 5, kMin, kMax, kMax}, {kMin, -5, kMin, kMax, kMin},
        {50, 0, 60, 40, 60},         {30, 0, 60, 40, 60},
        {70, 0, 60, 40, 40},         {30, 2 * std::int64_t{kMax}, 1, 89, 89},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.value) + " + " + std::to_string(s.delta) + " in " +
                     std::to_string(s.low) + ".." + std::to_string(s.high));
        EXPECT_EQ(rt::SpinStep(s.value, s.delta, s.low, s.high), s.expected);
    }
    struct Leave {
        const char* text;
        std::int32_t low, high;
        std::optional<std::int32_t> expected;
    };
    const Leave leaves[] = {
        {"45", 1, 89, std::nullopt},
        {"1", 1, 89, std::nullopt},
        {"89", 1, 89, std::nullopt},
        {"0", 1, 89, 1},
        {"-7", 1, 89, 1},
        {"90", 1, 89, 89},
        {" +120", 1, 89, 89},
        {"2147483647", 1, 89, 89},
        {"4.5", 1, 89, std::nullopt},
        {"", 1, 89, std::nullopt},
        {"junk", 1, 89, std::nullopt},
        {"50", 60, 40, 60},
    };
    for (const Leave& l : leaves) {
        SCOPED_TRACE(std::string("\"") + l.text + "\" in " + std::to_string(l.low) + ".." +
                     std::to_string(l.high));
        EXPECT_EQ(rt::SpinIntoRange(l.text, l.low, l.high), l.expected);
    }
}

// ---------------------------------------------------------------------------
// The number texts of the files and labels

// printf's "%.*f" in the C locale, whatever the process's locale is.
std::string PrintfFixed(double v, int decimals)
{
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = uselocale(c);
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    uselocale(previous);
    freelocale(c);
    return text;
}

TEST(FixedText, WritesWhatPrintfWritesInTheCLocale)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {175.5, 3, "175.500"},
        {0.0625, 3, "0.062"}, // an exact half goes to even
        {0.1875, 3, "0.188"},
        {0.125, 2, "0.12"},
        {200 / 255.0, 4, "0.7843"},
        {1.0, 4, "1.0000"},
        {-0.0, 3, "-0.000"},
        {-0.0004, 3, "-0.000"},
        {-2.5, 0, "-2"},
        {143.94999999999999, 2, "143.95"},
        {1e21, 2, "1000000000000000000000.00"},
        {0x1p-1074, 3, "0.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rt::FixedText(c.value, c.decimals), c.text);
        EXPECT_EQ(PrintfFixed(c.value, c.decimals), c.text);
    }
    // The largest double, all of its 309 digits.
    EXPECT_EQ(rt::FixedText(DBL_MAX, 4), PrintfFixed(DBL_MAX, 4));
    EXPECT_EQ(rt::FixedText(-DBL_MAX, 0), PrintfFixed(-DBL_MAX, 0));

    // Quarter pixels and colour fractions, and doubles of every size.
    std::mt19937_64 random(18);
    for (int i = 0; i < 20000; ++i) {
        const int decimals = 2 + i % 3;
        double v = 0;
        switch (i % 4) {
        case 0:
            v = static_cast<double>(static_cast<int>(random() % 40000) - 20000) / 8;
            break;
        case 1:
            v = static_cast<double>(random() % 256) / 255.0;
            break;
        case 2:
            v = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 80) - 70);
            break;
        default: {
            std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v))
                v = 1.5;
        }
        }
        ASSERT_EQ(rt::FixedText(v, decimals), PrintfFixed(v, decimals)) << v << " to " << decimals;
    }
}

TEST(WholeText, WritesTheDigits)
{
    EXPECT_EQ(rt::WholeText(0), "0");
    EXPECT_EQ(rt::WholeText(505), "505");
    EXPECT_EQ(rt::WholeText(-89), "-89");
    EXPECT_EQ(rt::WholeText(1234567), "1234567"); // no thousands separator
    EXPECT_EQ(rt::WholeText(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(ShortestText, WritesTheFewestDigitsInTheShorterForm)
{
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-0.8, "-0.8"},
        {0.0025, "0.0025"},
        {1200, "1200"},
        {1e5, "1e5"},
        {120000, "1.2e5"},
        {0.001, "1e-3"},
        {-2.5e-7, "-2.5e-7"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.0 / 1.25, "-0.8"},
        {0.8 * 1.25, "1"},
        {1.0 / 3, "0.3333333333333333"},
        {DBL_MAX, "1.7976931348623157e308"},
        {-DBL_MAX, "-1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rt::ShortestText(c.v), c.text) << c.v;
}

// Doubles of every exponent: each text reads back to the same bits, with no
// more digits than the shortest text a correctly rounding reader needs
// (except where the field's rounding in two steps needs one more).
TEST(ShortestText, ReadsBackExactlyWithTheFewestDigits)
{
    std::mt19937_64 random(21);
    int longer = 0;
    for (int i = 0; i < 50000; ++i) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        const std::string text = rt::ShortestText(v);
        const double back = rt::EditNumber(text);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;

        char correct[64];
        const auto end =
            std::to_chars(correct, correct + sizeof correct, v, std::chars_format::scientific).ptr;
        auto digits = [](std::string_view t) {
            int n = 0;
            for (const char c : t.substr(0, t.find('e')))
                n += c >= '0' && c <= '9';
            return n;
        };
        const std::string_view mantissa(correct, static_cast<std::size_t>(end - correct));
        int significant = digits(text);
        // Zeros that only place the point in the plain form are no digits.
        if (text.find('e') == std::string::npos) {
            std::string d;
            for (const char c : text)
                if (c >= '0' && c <= '9')
                    d += c;
            const std::size_t first = d.find_first_not_of('0');
            const std::size_t last = d.find_last_not_of('0');
            significant = first == std::string::npos ? 1 : static_cast<int>(last - first + 1);
        }
        ASSERT_LE(significant, digits(mantissa) + 1) << text << " against " << mantissa;
        longer += significant > digits(mantissa);
    }
    // The two-step rounding rarely needs the extra digit.
    EXPECT_LT(longer, 20);
}

// Every text rule gives the same in a locale with a decimal comma as in the
// C locale, as it must in the windows, where Qt sets the user's locale.
TEST(NumberTexts, AreTheSameInEveryLocale)
{
    const double values[] = {0, -0.0, 0.5, 1.02, -1.005, 143.95, 12345.678, 2.5e-7, 0x1p121, -0x1p200};
    const std::string fields[] = {"2.5e-1", "1,5", "-0.75", " 12345.5", "1.5E+3"};
    struct Texts {
        std::vector<std::string> texts;
        std::vector<double> numbers;
        bool operator==(const Texts&) const = default;
    };
    const auto all = [&] {
        Texts t;
        for (const double v : values) {
            t.texts.push_back(rt::FixedText(v, 3));
            t.texts.push_back(rt::TwoDecimalText(v));
        }
        t.texts.push_back(rt::WholeText(1234567));
        for (const std::string& field : fields) {
            t.numbers.push_back(rt::EditNumber(field));
            t.texts.push_back(std::to_string(rt::SpinValue(field, 1)));
        }
        return t;
    };
    const Texts inC = all();
    EXPECT_EQ(inC.texts[4], "0.500");
    EXPECT_EQ(inC.numbers[0], 0.25);
    for (const char* name : kCommaLocales) {
        ScopedLocale locale(name);
        ASSERT_TRUE(locale.SetWithComma()) << name << " is missing (Debian's locales-all)";
        const Texts there = all();
        EXPECT_EQ(there.texts, inC.texts) << name;
        EXPECT_EQ(there.numbers, inC.numbers) << name;
    }
}

} // namespace
