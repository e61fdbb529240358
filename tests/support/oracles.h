#pragma once
// Properties that the program's text rules must keep for any input, checked
// against independent reference computations (the C library's correctly
// rounded conversions, plain integer parsing).  Shared by the fuzz targets
// and by the unit tests that replay what the fuzzers found.
//
// Each check returns an empty string when every property holds, otherwise a
// description of the first one that failed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace oracle {

// rt::EditNumber on `text`: a finite double or rt::EOverflow, nothing else;
// a well-formed decimal gives the correctly rounded value (to within the one
// extra rounding of the 64-bit intermediate), a text of only digits gives
// their exact value, leading blanks change nothing, a negative result needs
// a leading "-", and a text that cannot be a decimal gives a whole number.
std::string CheckEditNumber(std::string_view text);

// rt::WholeNumber and rt::SpinValue on `text`: a value exactly for
// blanks, sign and digits within the 32-bit range, and that value;
// SpinValue falls back to `minValue` otherwise.
std::string CheckWholeNumber(std::string_view text, std::int32_t minValue);

// rt::TwoDecimalText on `v`: "-?digits.dd" below 2^120, "[ -]d.dE[+-]dddd"
// from there on, "INF", "-INF" or "NAN" for the rest; the sign and the value
// read back agree with `v` to the rule's rounding.
std::string CheckTwoDecimalText(double v);

// The same check for a text already produced from `v` (the panel's EditY2).
std::string CheckTwoDecimalPattern(double v, const std::string& text);

// A double from up to eight bytes (missing bytes are zero), little endian.
double DoubleFromBytes(const std::uint8_t* data, std::size_t size);

} // namespace oracle
