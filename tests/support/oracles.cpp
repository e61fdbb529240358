/*
 * Checks the runtime's reading and writing of numbers against expectations worked out here by
 * separate means. The text checks run the runtime call, turn an unexpected exception into a
 * message, and compare the result with the C library's conversion or with arithmetic done on the
 * digits. A check returns an empty string when it finds nothing wrong, otherwise a message that
 * quotes the input and names the first disagreement. The check of two-decimal texts has two
 * layers, so that a text obtained elsewhere can be judged by the same rules.
 */
#include "oracles.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>

#include "runtime/float_error.h"
#include "runtime/number_text.h"

namespace oracle {

namespace {

// Created on the first call and kept for the life of the process. Conversions that use it read a
// point as the decimal separator even when the process locale writes a comma.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quote(std::string_view text)
{
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte such as 0xe9 could give a negative
        // index into hex. As it is, 0xe9 comes out as \xe9.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out + "\"";
}

std::string Show(double v)
{
    char buf[64];
    // Seventeen significant digits tell any two different doubles apart, so values one unit apart
    // don't look equal in a message.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// At most one of overflow and failure is set; after either, value is still 0.
struct NumberOutcome {
    bool overflow = false;
    double value = 0;
    std::string failure; // anything but a double or EOverflow
};

NumberOutcome RunEditNumber(std::string_view text)
{
    NumberOutcome o;
    // Overflow is a legitimate outcome that the caller judges by the text. Any other exception
    // becomes a failure message.
    try {
        o.value = rt::EditNumber(text);
    } catch (const rt::EOverflow&) {
        o.overflow = true;
    } catch (const std::exception& e) {
        o.failure = std::string("unexpected exception: ") + e.what();
    } catch (...) {
        o.failure = "unexpected exception of no standard type";
    }
    return o;
}

// The decimal form, decided here independently of the rule's own scanner:
// blanks, a sign, digits with at most one point, an optional exponent with
// at least one digit, and nothing else.
struct DecimalForm {
    // Also true for texts without digits, such as an empty one, "-" or "e5"; hasMantissaDigits
    // separates these.
    bool wellFormed = false;
    bool hasMantissaDigits = false;
    std::size_t numberStart = 0; // after the blanks
};

DecimalForm ClassifyDecimal(std::string_view s)
{
    DecimalForm f;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    f.numberStart = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    int points = 0;
    while (i < s.size() && (IsDigit(s[i]) || s[i] == '.')) {
        if (s[i] == '.') {
            // A second point, as in "1.2.3", leaves wellFormed false, though hasMantissaDigits may
            // already be true.
            if (++points > 1)
                return f;
        } else {
            f.hasMantissaDigits = true;
        }
        ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const std::size_t digitsFrom = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        // "1e" and "1e+" end here, not well formed.
        if (i == digitsFrom)
            return f;
    }
    f.wellFormed = i == s.size();
    return f;
}

// One unit in the last place of the double nearest to |s|.
double Ulp(double s)
{
    const double a = std::fabs(s);
    // Above DBL_MAX comes infinity, which would make the gap infinite and let every value pass, so
    // the gap below is used.
    if (a == DBL_MAX)
        return DBL_MAX - std::nextafter(DBL_MAX, 0.0);
    return std::nextafter(a, INFINITY) - a;
}

} // namespace

std::string CheckEditNumber(std::string_view text)
{
    const NumberOutcome got = RunEditNumber(text);
    if (!got.failure.empty())
        return Quote(text) + ": " + got.failure;
    if (!got.overflow && !std::isfinite(got.value))
        return Quote(text) + ": non-finite value " + Show(got.value);

    // Blanks at the start are skipped and change nothing.
    if (text.size() < 4096) {
        std::string blanked(1, ' ');
        blanked.append(text);
        const NumberOutcome blank = RunEditNumber(blanked);
        // Comparing bytes rather than values also tells 0 from -0. When both runs overflow, both
        // values are still 0 and match.
        if (blank.overflow != got.overflow || !blank.failure.empty() ||
            std::memcmp(&blank.value, &got.value, sizeof(double)) != 0)
            return Quote(text) + ": a leading blank changes the outcome";
    }
    const DecimalForm form = ClassifyDecimal(text);
    const char first = form.numberStart < text.size() ? text[form.numberStart] : '\0';
    if (!got.overflow && got.value < 0 && first != '-')
        return Quote(text) + ": negative value " + Show(got.value) + " without a leading minus";

    // Only digits: their exact value, rounded once to a double.
    if (!text.empty() && text.size() <= 19 &&
        text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Nineteen digits are at most 9999999999999999999, below 2^64 (about 1.8e19), so n can't
        // wrap.
        unsigned long long n = 0;
        for (const char c : text)
            n = n * 10 + static_cast<unsigned>(c - '0');
        // Where long double has a 64-bit significand it holds every n exactly, and the only
        // rounding is the one to double.
        const double expected = static_cast<double>(static_cast<long double>(n));
        if (got.overflow || got.value != expected)
            return Quote(text) + ": digits read as " + (got.overflow ? "overflow" : Show(got.value)) +
                   ", expected " + Show(expected);
    }

    if (!form.wellFormed) {
        // Not a decimal: the digits run together, a whole number without sign.
        if (got.overflow)
            return {};
        // signbit also refuses -0, which a comparison with 0 would let through.
        if (std::signbit(got.value) || got.value != std::floor(got.value))
            return Quote(text) + ": not a decimal, yet read as " + Show(got.value) +
                   " (expected a whole number, no sign)";
        return {};
    }
    if (!form.hasMantissaDigits) {
        if (got.overflow || got.value != 0)
            return Quote(text) + ": no digits before the exponent, yet read as " +
                   (got.overflow ? "overflow" : Show(got.value));
        return {};
    }

    // A decimal: the correctly rounded double, give or take the one extra
    // rounding of the 64-bit intermediate.
    const std::string number(text.substr(form.numberStart));
    // Only well-formed decimals get here, so strtod_l never meets the hexadecimal, "inf" or "nan"
    // forms it would also accept.
    const double reference = strtod_l(number.c_str(), nullptr, CLocale());
    if (std::isinf(reference)) {
        if (!got.overflow)
            return Quote(text) + ": beyond the double range, yet read as " + Show(got.value);
        return {};
    }
    if (got.overflow) {
        // Exactly at the edge the 64-bit intermediate may round up to the
        // overflow threshold while the direct conversion stays at DBL_MAX.
        if (std::fabs(reference) == DBL_MAX)
            return {};
        return Quote(text) + ": overflow reported for " + Show(reference);
    }
    if (std::fabs(got.value - reference) > Ulp(reference))
        return Quote(text) + ": read as " + Show(got.value) + ", expected " + Show(reference);
    // The sign of a zero result isn't compared.
    if (got.value != 0 && std::signbit(got.value) != std::signbit(reference))
        return Quote(text) + ": wrong sign " + Show(got.value);
    return {};
}

// Expects a number only for blanks, an optional sign and digits up to the end, within the int32
// range. SpinValue must then return that number, even one below minValue; minValue is expected
// only when there is no number.
std::string CheckWholeNumber(std::string_view text, std::int32_t minValue)
{
    std::optional<std::int32_t> expected;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsFrom = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == text.size() && i > digitsFrom) {
        std::string_view digits = text.substr(digitsFrom);
        // Leading zeros must not count towards the length limit: "0000000000042" is 42. One digit
        // stays, so "000" becomes "0".
        while (digits.size() > 1 && digits[0] == '0')
            digits.remove_prefix(1);
        // INT32_MAX, 2147483647, has ten digits. Longer numbers are out of range anyway, and ten
        // digits can't overflow m.
        if (digits.size() <= 10) {
            long long m = 0;
            for (const char c : digits)
                m = m * 10 + (c - '0');
            // The sign is applied before the range test, so "-2147483648" is accepted and
            // "2147483648" is not.
            const long long v = negative ? -m : m;
            if (v >= std::numeric_limits<std::int32_t>::min() &&
                v <= std::numeric_limits<std::int32_t>::max())
                expected = static_cast<std::int32_t>(v);
        }
    }

    std::optional<std::int32_t> got;
    std::int32_t spin = 0;
    try {
        got = rt::WholeNumber(text);
        spin = rt::SpinValue(text, minValue);
    } catch (const std::exception& e) {
        return Quote(text) + ": unexpected exception: " + e.what();
    } catch (...) {
        return Quote(text) + ": unexpected exception of no standard type";
    }
    auto show = [](const std::optional<std::int32_t>& v) {
        return v ? std::to_string(*v) : std::string("no number");
    };
    if (got != expected)
        return Quote(text) + ": whole number " + show(got) + ", expected " + show(expected);
    if (spin != expected.value_or(minValue))
        return Quote(text) + ": spin value " + std::to_string(spin) + ", expected " +
               std::to_string(expected.value_or(minValue));
    return {};
}

std::string CheckTwoDecimalPattern(double v, const std::string& text)
{
    const std::string what = Show(v) + " written as " + Quote(text) + ": ";
    if (std::isnan(v))
        return text == "NAN" ? std::string() : what + "expected NAN";
    if (std::isinf(v))
        return text == (v < 0 ? "-INF" : "INF") ? std::string() : what + "expected INF or -INF";

    const long double magnitude = std::fabs(static_cast<long double>(v));
    // 2^120 is about 1.33e36, a number of 37 digits. Hence the lowest exponent accepted below is
    // 36, and the plain form may have up to 37 integer digits.
    if (magnitude >= 0x1p120L) {
        // [ -]d.dE[+-]dddd
        if (text.size() != 10 || text[0] != (v < 0 ? '-' : ' ') || text[1] < '1' || text[1] > '9' ||
            text[2] != '.' || !IsDigit(text[3]) || text[4] != 'E' || (text[5] != '+' && text[5] != '-') ||
            !IsDigit(text[6]) || !IsDigit(text[7]) || !IsDigit(text[8]) || !IsDigit(text[9]))
            return what + "not of the form [ -]d.dE[+-]dddd";
        // The pattern test above has made sure of four digits here, so stoi can't throw.
        int exponent = std::stoi(text.substr(6, 4));
        if (text[5] == '-')
            exponent = -exponent;
        if (exponent < 36 || exponent > 308)
            return what + "exponent out of place";
        const long double scale = std::pow(10.0L, exponent);
        const long double mantissa = (text[1] - '0') + (text[3] - '0') / 10.0L;
        // Half a step of the one-decimal mantissa is 0.05; the small excess absorbs rounding in
        // the scale. DBL_MAX, about 1.798e308, passes as " 1.8E+0308", being off by only 0.002 of
        // the scale.
        if (std::fabs(mantissa * scale - magnitude) > 0.0501L * scale)
            return what + "value not kept to two digits";
        return {};
    }

    // -?digits.dd
    std::size_t i = 0;
    // -0.0 is not below zero, so it must be written without a minus, while -0.001 needs one:
    // "-0.00".
    if (v < 0) {
        if (text.empty() || text[0] != '-')
            return what + "negative value without a minus";
        i = 1;
    }
    const std::size_t intFrom = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    const std::size_t intDigits = i - intFrom;
    if (intDigits == 0 || (intDigits > 1 && text[intFrom] == '0') || intDigits > 37)
        return what + "bad integer part";
    // The length is tested first, which keeps the three indexes after it inside the text.
    if (text.size() != i + 3 || text[i] != '.' || !IsDigit(text[i + 1]) || !IsDigit(text[i + 2]))
        return what + "not of the form -?digits.dd";
    const long double back = strtold_l(text.c_str(), nullptr, CLocale());
    // Half a unit of the second decimal, plus slack for rounding that grows with the value. A near
    // tie may go either way: 2.675 passes as "2.67" or "2.68", but not as "2.66".
    const long double tolerance = 0.005L + 1e-15L + 1e-16L * magnitude;
    if (std::fabs(back - static_cast<long double>(v)) > tolerance)
        return what + "value not kept to two decimals";
    return {};
}

std::string CheckTwoDecimalText(double v)
{
    std::string text;
    try {
        text = rt::TwoDecimalText(v);
    } catch (const std::exception& e) {
        return Show(v) + ": unexpected exception: " + e.what();
    } catch (...) {
        return Show(v) + ": unexpected exception of no standard type";
    }
    return CheckTwoDecimalPattern(v, text);
}

double DoubleFromBytes(const std::uint8_t* data, std::size_t size)
{
    // Missing bytes count as zero and bytes after the eighth are ignored, so input of any length
    // gives a value.
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, data, size < 8 ? size : 8);
    std::uint64_t bits = 0;
    // The first byte is the lowest on every machine, whatever its own byte order: 00 00 00 00 00
    // 00 f0 3f gives 0x3ff0000000000000, which is 1.0. Any bit pattern can result, NaNs and
    // infinities included.
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | bytes[k];
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace oracle
