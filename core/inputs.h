#pragma once
// The inputs as the user gives them and their design values, the picture's
// size, and the spin edits' range: what every front offers the user.  The
// rules that turn them into a picture are the panel model's.
#include <string>
#include <string_view>

namespace core {

// The view window's client area and image, and so every picture's size.
inline constexpr int kPictureWidth = 500;
inline constexpr int kPictureHeight = 505;

// The spin edits' range and step; a text that is no whole number reads as
// the lower limit.
inline constexpr int kAngleMinimum = 1;
inline constexpr int kAngleMaximum = 89;
inline constexpr int kAngleIncrement = 5;

// The texts of the control panel's inputs, the design's until changed.
struct Inputs {
    std::string x1 = "-1";
    std::string x2 = "1";
    std::string y1 = "-1";
    std::string alfa = "20";
    std::string beta = "30";
    // Whether the x and y fields were typed into and left, which derives
    // the upper limit's text from them; until then the greyed field shows
    // kDesignUpperY.
    bool fieldsLeft = false;
};
inline constexpr std::string_view kDesignUpperY = "1";

} // namespace core
