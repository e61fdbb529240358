#pragma once
// The figure "Show Axes" and --axes draw over the picture: the images of the
// x, y and z axes from the image of the origin, with the foreshortening
// ratios and the angles between the axis images, from the axonometry that
// the last drawing computed, and the angles and world window of that
// drawing.  Laid out here in whole pixels for the small font of
// axes_picture, which the window, the exports and --axes all draw with.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/plotter.h"
#include "core/shown_view.h"

struct AxesPoint {
    double x = 0;
    double y = 0;
};

// The font's cell: a glyph is 5 x 7 pixels, one a step of 6.
inline constexpr int kAxesGlyphAdvance = 6;
inline constexpr int kAxesGlyphHeight = 7;
// The light ground around a label's text, in pixels on each side.
inline constexpr int kAxesHaloPad = 2;

struct AxesLabel {
    int left = 0; // the first glyph's top left pixel
    int top = 0;
    std::string text; // ASCII, the degree sign as "\xb0" (Latin-1)
};

// The label's text with its halo around it.
PixelBox HaloOf(const AxesLabel& label);

struct AxesFigure {
    bool valid = false; // false until a drawing has set the mapping
    int width = 0;      // the picture the labels stay inside
    int height = 0;
    AxesPoint origin;              // the image of the origin, in pixels (centres at half units)
    std::array<AxesPoint, 3> ends; // where each axis image ends
    // The two strokes of each end's arrowhead, from the end to these points;
    // both at the end itself for an axis whose image is a point.
    std::array<std::array<AxesPoint, 2>, 3> heads;
    std::array<double, 3> ratios{}; // foreshortening of x, y, z
    std::array<double, 3> angles{}; // degrees between the images of x-y, y-z, z-x
    // "x 0.94" for each axis, then "xy 131.41°"..., then, when the view is
    // given (the drawing it states: its angles and world window), its two lines ("alfa 20° beta 30°", "x -1
    // .. 1 y -1 .. 1.02").
    std::vector<AxesLabel> labels;
};

// Read from the plotter's fields in plain double arithmetic: the figure is
// for the eye, and reading it must never fail.  Every label's halo lies
// inside the picture, clear of the axis lines and arrowheads and of the
// other labels, wherever the mapping puts the axes (a crowded figure that
// leaves no such place for a label puts it where it meets the fewest).
AxesFigure AxesFigureOf(const core::Plotter& plotter,
                        const std::optional<core::ShownView>& view = std::nullopt);

// The strokes of the figure, each from its first to its second point, in
// the pixel coordinates the pen draws them at.
std::vector<std::array<AxesPoint, 2>> AxesStrokes(const AxesFigure& figure);

// Whether the stroke from a to b, drawn two pixels wide, touches `box`.
bool StrokeMeets(const AxesPoint& a, const AxesPoint& b, const PixelBox& box);

// Two decimals, the same in every locale; "-" for a value that is not a
// number.
std::string TwoDecimals(double value);

// The shortest text, in every locale the same, that the fields read back as
// `value` with up to six decimals; else two decimals, or, from 1e9 on and
// below 0.01, a power of ten ("1.50e+12", "2.50e-7").
std::string WindowText(double value);
