#pragma once
// The figure "Show Axes" and --axes draw over the picture: the images of the
// x, y and z axes from the image of the origin, with the foreshortening
// ratios and the angles between the axis images, from the axonometry that
// the last drawing computed.  The window draws it with Qt, the files with
// the pen and a small font of their own; both place it as given here.
#include <array>
#include <string>

#include "core/plotter.h"

struct AxesPoint {
    double x = 0;
    double y = 0;
};

struct AxesLabel {
    AxesPoint at;     // where the text's baseline starts (left) or its middle is (centred)
    std::string text; // ASCII, the degree sign as "\xb0" (Latin-1)
    bool centred = false;
};

struct AxesFigure {
    bool valid = false;            // false until a drawing has set the mapping
    AxesPoint origin;              // the image of the origin, in pixels (centres at half units)
    std::array<AxesPoint, 3> ends; // where each axis image ends
    // The two strokes of each end's arrowhead, from the end to these points;
    // both at the end itself for an axis whose image is a point.
    std::array<std::array<AxesPoint, 2>, 3> heads;
    std::array<double, 3> ratios{};  // foreshortening of x, y, z
    std::array<double, 3> angles{};  // degrees between the images of x-y, y-z, z-x
    std::array<AxesLabel, 6> labels; // "x 0.94" at each end, then "xy 131.41°"... near the origin
};

// Read from the plotter's fields in plain double arithmetic: the figure is
// for the eye, and reading it must never fail.
AxesFigure AxesFigureOf(const core::Plotter& plotter);

// Two decimals, the same in every locale; "-" for a value that is not a
// number.
std::string TwoDecimals(double value);
