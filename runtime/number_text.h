#pragma once
// Text <-> number rules of the program's input and output fields, and the
// number texts of the files and labels it writes.  None of them follows the
// user's locale: the same number is the same bytes everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// The number in an edit field.  Leading blanks, optional sign, digits with at
// most one ".", optional exponent ("E"/"e", optional sign, at least one
// digit).  A text of that form gives its value, formed with a 64-bit
// significand and then rounded to double; a lone point and an exponent with
// no digits before it give 0.  Any other text gives the digits of its number
// part (before any "E"/"e") that precede the first character that does not
// fit, run together into one whole number.  "." is the only decimal point.
// Throws EOverflow when the value is too large for a double.
double EditNumber(std::string_view text);

// The two-decimal text of the upper y limit, e.g. "1.02", "-0.00",
// " 1.2E+0040" (exponent form from 2^120 on).  Infinities and NaN, which the
// program never formats, give "INF", "-INF" and "NAN".
std::string TwoDecimalText(double v);

// A whole number: optional leading blanks, optional sign, decimal digits,
// within the 32-bit signed range.  Anything else: nullopt.
std::optional<std::int32_t> WholeNumber(std::string_view text);

// The value of a spin edit: the whole number, or minValue when the text is
// not one.  Not limited to any range.
std::int32_t SpinValue(std::string_view text, std::int32_t minValue);

// A spin edit's value moved by `delta` (its arrows and the Up and Down keys
// move it one increment), then kept in range: below minValue it becomes
// minValue, otherwise above maxValue it becomes maxValue, tested in that
// order since a range whose minimum exceeds its maximum is possible.  64
// bits: value and delta may both be near the ends of int.
std::int32_t SpinStep(std::int32_t value, std::int64_t delta, std::int32_t minValue, std::int32_t maxValue);

// What a spin edit shows once left: the bound its text's whole number lies
// beyond, tested as SpinStep tests them; nullopt when the text is no whole
// number or lies within range, and stays as typed.
std::optional<std::int32_t> SpinIntoRange(std::string_view text, std::int32_t minValue,
                                          std::int32_t maxValue);

// The texts of the files and labels (SVG, PDF, the axes figure): what
// printf's "%.*f" writes in the C locale, the exact value rounded to
// `decimals` places, ties to even; "-" kept on a negative zero.  Infinities
// and NaN give "inf", "-inf" and "nan".
std::string FixedText(double v, int decimals);

// A whole number in decimal digits, "-" before a negative one.
std::string WholeText(long long v);

// The shortest text that EditNumber reads back as exactly `v` (a finite
// double; "-0" for a negative zero): the fewest significant digits, then
// the shorter of the plain decimal ("0.0025", "1200") and the exponent form
// ("2.5e-3", "1.2e3"), the plain one when they are as long.
std::string ShortestText(double v);

} // namespace rt
