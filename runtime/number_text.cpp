#include "runtime/number_text.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "runtime/extended.h"

namespace rt {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// The "C" locale: the numeric texts never follow the user's locale, and the
// GUI toolkit may well have set one with "," as the decimal point.
locale_t CLocale()
{
    static const locale_t c = [] {
        const locale_t l = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (l == locale_t(0))
            throw std::bad_alloc(); // only fails for lack of memory
        return l;
    }();
    return c;
}

// Makes printf on this thread use "." whatever the process locale is.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

// `number` has been checked to be sign?, digits, ".", exponent only, with at
// least one digit before the exponent, so strtold sees nothing it would read
// differently (no "inf", "nan" or "0x").  The result is correctly rounded to
// the 64-bit significand; an out-of-range value comes back infinite and
// Store turns that into the overflow error.  Without the x87 format the
// same correctly rounded value comes from MPFR.
double StoreDecimal(const std::string& number)
{
#if PALVORAN_SOFT_EXTENDED
    return Store(DecimalToExtended(number.c_str()));
#else
    return Store(strtold_l(number.c_str(), nullptr, CLocale()));
#endif
}

// Adds one unit in the last place to a string of decimal digits.
void IncrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// printf "%.17e" of a finite magnitude, split into its 18 significant digits
// and its decimal exponent.
void EighteenDigits(double a, std::string& digits, int& exponent)
{
    char buf[64];
    {
        CLocaleScope scope;
        std::snprintf(buf, sizeof buf, "%.17e", a);
    }
    digits.clear();
    const char* p = buf;
    for (; *p != '\0' && *p != 'e'; ++p)
        if (IsDigit(*p))
            digits += *p;
    exponent = (*p == 'e') ? static_cast<int>(std::strtol(p + 1, nullptr, 10)) : 0;
}

std::string ExponentText(double a, bool negative)
{
    std::string digits;
    int exponent = 0;
    EighteenDigits(a, digits, exponent);
    // Two mantissa digits kept; the third rounds them up from 5 on.
    int kept = (digits[0] - '0') * 10 + (digits[1] - '0');
    if (digits[2] >= '5')
        ++kept;
    if (kept == 100) {
        kept = 10;
        ++exponent;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%d.%dE%c%04d", negative ? '-' : ' ', kept / 10, kept % 10,
                  exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return buf;
}

} // namespace

double EditNumber(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    const std::size_t start = i;

    if (i < n && IsSign(text[i]))
        ++i;
    std::size_t mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (IsDigit(text[i]))
            ++mantissaDigits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // The number part ends here: at the end, at the exponent's letter or at
    // the first character that does not fit.
    const std::size_t numberEnd = i;

    bool wellFormed = (i == n);
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && IsSign(text[j]))
            ++j;
        std::size_t exponentDigits = 0;
        while (j < n && IsDigit(text[j])) {
            ++j;
            ++exponentDigits;
        }
        wellFormed = exponentDigits > 0 && j == n;
    }

    if (wellFormed) {
        // A lone point, or an exponent with nothing before it.
        if (mantissaDigits == 0)
            return 0.0;
        return StoreDecimal(std::string(text.substr(start)));
    }

    // Not a number: the digits of the number part, run together.
    std::string digits;
    for (std::size_t k = start; k < numberEnd; ++k)
        if (IsDigit(text[k]))
            digits += text[k];
    if (digits.empty())
        return 0.0;
    return StoreDecimal(digits);
}

std::string TwoDecimalText(double v)
{
    if (std::isnan(v))
        return "NAN";
    const bool negative = v < 0; // -0.0 is not below zero
    if (std::isinf(v))
        return negative ? "-INF" : "INF";
    const double a = std::fabs(v);
    if (a >= 0x1p120)
        return ExponentText(a, negative);

    // First step: the magnitude as an exact decimal string, rounded ties to
    // even, split into its integer and fraction digits.
    std::string intDigits;
    std::string fracDigits;
    if (a < 10) {
        char buf[64];
        {
            CLocaleScope scope;
            std::snprintf(buf, sizeof buf, "%.17f", a);
        }
        std::string digits;
        for (const char* p = buf; *p != '\0'; ++p)
            if (IsDigit(*p))
                digits += *p;
        intDigits = digits.substr(0, digits.size() - 17);
        fracDigits = digits.substr(digits.size() - 17);
    } else {
        std::string digits;
        int exponent = 0;
        EighteenDigits(a, digits, exponent);
        // 10 <= a < 2^120, so 1 <= exponent <= 36.  Integer digits past the
        // eighteenth are written as zeros.
        const std::size_t intCount = static_cast<std::size_t>(exponent) + 1;
        if (intCount >= digits.size()) {
            intDigits = digits + std::string(intCount - digits.size(), '0');
        } else {
            intDigits = digits.substr(0, intCount);
            fracDigits = digits.substr(intCount);
        }
    }
    if (fracDigits.size() < 3)
        fracDigits.resize(3, '0');

    // Second step: cut after the second decimal; a third decimal of 5 or
    // more rounds up.
    std::string kept = intDigits + fracDigits.substr(0, 2);
    if (fracDigits[2] >= '5')
        IncrementDigits(kept);

    std::string out = negative ? "-" : "";
    out.append(kept, 0, kept.size() - 2);
    out += '.';
    out.append(kept, kept.size() - 2, 2);
    return out;
}

std::optional<std::int32_t> WholeNumber(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == n)
        return std::nullopt;

    constexpr std::int64_t kMagnitudeLimit = 2147483648; // |INT32_MIN|
    std::int64_t magnitude = 0;
    for (; i < n; ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        // Stop growing once past the range; the rest is still checked for
        // being digits.
        if (magnitude <= kMagnitudeLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    if (magnitude > (negative ? kMagnitudeLimit : kMagnitudeLimit - 1))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t SpinValue(std::string_view text, std::int32_t minValue)
{
    return WholeNumber(text).value_or(minValue);
}

std::int32_t SpinStep(std::int32_t value, std::int64_t delta, std::int32_t minValue, std::int32_t maxValue)
{
    const std::int64_t next = std::int64_t{value} + delta;
    if (next < minValue)
        return minValue;
    if (next > maxValue)
        return maxValue;
    return static_cast<std::int32_t>(next);
}

std::optional<std::int32_t> SpinIntoRange(std::string_view text, std::int32_t minValue, std::int32_t maxValue)
{
    const auto value = WholeNumber(text);
    if (!value)
        return std::nullopt;
    const std::int32_t kept = SpinStep(*value, 0, minValue, maxValue);
    return kept != *value ? std::optional<std::int32_t>(kept) : std::nullopt;
}

std::string FixedText(double v, int decimals)
{
    // Room for the 309 integer digits of the largest double, a sign, the
    // point and the decimals.
    char text[320 + 64];
    const int places = decimals < 0 ? 0 : decimals > 64 ? 64 : decimals;
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, places);
    if (error != std::errc())
        std::abort(); // the buffer holds any double
    return std::string(text, end);
#else
    // A C++ library without floating-point to_chars (emscripten's): to_chars
    // is defined as printf in the C locale, and this C library (musl) has no
    // other decimal point.
    const int length = std::snprintf(text, sizeof text, "%.*f", places, v);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof text)
        std::abort(); // the buffer holds any double
    return std::string(text, static_cast<std::size_t>(length));
#endif
}

std::string WholeText(long long v)
{
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v);
    if (error != std::errc())
        std::abort(); // the buffer holds any long long
    return std::string(text, end);
}

namespace {

// Sign, significant digits without trailing zeros and decimal exponent of
// what to_chars writes in its scientific form ("-1.2500e+03").
std::string Compact(std::string_view scientific)
{
    std::string sign;
    std::size_t i = 0;
    if (scientific[i] == '-') {
        sign = "-";
        ++i;
    }
    std::string digits;
    for (; i < scientific.size() && scientific[i] != 'e'; ++i)
        if (IsDigit(scientific[i]))
            digits += scientific[i];
    int exponent = 0;
    std::from_chars(scientific.data() + i + 1 + (scientific[i + 1] == '+'),
                    scientific.data() + scientific.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string plain;
    const std::size_t count = digits.size();
    if (exponent < 0) {
        plain.append("0.").append(static_cast<std::size_t>(-exponent - 1), '0').append(digits);
    } else if (static_cast<std::size_t>(exponent) + 1 >= count) {
        plain.append(digits).append(static_cast<std::size_t>(exponent) + 1 - count, '0');
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        plain.append(digits, 0, whole).append(1, '.').append(digits, whole);
    }

    std::string power(1, digits[0]);
    if (count > 1)
        power.append(1, '.').append(digits, 1);
    power.append(1, 'e').append(WholeText(exponent));
    return sign + (power.size() < plain.size() ? power : plain);
}

} // namespace

std::string ShortestText(double v)
{
    // EditNumber rounds to 64 bits first and then to a double, so a text
    // that a correctly rounding reader takes back may still miss here: each
    // length is tried as EditNumber reads it.  Seventeen digits always
    // come back.
    char text[64];
    std::string shortest;
    for (int decimals = 0; decimals <= 16; ++decimals) {
#if defined(__cpp_lib_to_chars)
        const auto [end, error] =
            std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, decimals);
        if (error != std::errc())
            std::abort(); // the buffer holds any double
        const std::size_t length = static_cast<std::size_t>(end - text);
#else
        // As FixedText: printf in the C locale is what to_chars is defined as.
        const int written = std::snprintf(text, sizeof text, "%.*e", decimals, v);
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof text)
            std::abort(); // the buffer holds any double
        const std::size_t length = static_cast<std::size_t>(written);
#endif
        shortest = Compact(std::string_view(text, length));
        try {
            const double back = EditNumber(shortest);
            if (std::memcmp(&back, &v, sizeof v) == 0)
                break;
        } catch (const EOverflow&) {
            // Rounded up beyond the largest double: more digits are needed.
        }
    }
    return shortest;
}

} // namespace rt
