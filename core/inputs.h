#pragma once
// The inputs as the user gives them, their design values, the picture's
// size, and the one way from the inputs to a picture: the rules the control
// panel applies when fields are typed and left, "Start" is pressed and the
// angles are typed.  The panel's handlers, the headless rendering, the
// turntable and the exports all go this way.
#include <string>
#include <string_view>

#include "surface.h"

namespace core {

class Plotter;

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

struct ViewAngles {
    double alfa = 0;
    double beta = 0;
};

// Leaving an x or y field: the three texts read into d's X1, X2, Y1 and the
// upper limit derived into Y2 for a client area of that size; returns the
// text the greyed field then shows.  Throws the arithmetic errors, with the
// fields stored so far kept.
std::string DeriveUpperY(Plotter& d, const Inputs& inputs, int clientWidth, int clientHeight);

// "Start"'s reading: the four field texts into d's world window, the angle
// texts as the spin edits read them, and the corner points.  Throws the
// arithmetic errors, with the fields stored so far kept.
ViewAngles ReadInputs(Plotter& d, const Inputs& inputs, std::string_view upperY);

// The drawing behind "Start" and a change of an angle: the bitmap cleared
// to white, then the surface drawn at the angles.
void DrawView(Plotter& d, ViewAngles angles, const DrawingOptions& options);

// What the view window shows after `inputs` were given as a user gives
// them: the fields typed and left (when fieldsLeft), "Start" pressed, and
// the angle texts typed into their spin edits without leaving them.  Draws
// into `d`, an image of kPictureWidth x kPictureHeight for the windows'
// picture, and returns the text of the error report the windows would show
// last, or an empty string.  The picture is then left as the error found it.
// Running out of memory throws std::bad_alloc.
std::string DrawAsTyped(Plotter& d, const Inputs& inputs, const DrawingOptions& options);

} // namespace core
