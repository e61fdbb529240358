#pragma once
// Steering the view from the view window: zooming about a pixel, panning
// by pixels and going back to the design.  Each step is a new set of the
// x and y fields' texts (the upper y limit is derived from them as the
// panel derives it), taken only when the panel could draw it.
#include <optional>
#include <string>

#include "inputs.h"
#include "surface.h"

namespace core {

// The limits of a picture's world window, as the drawing read them.
struct WorldWindow {
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;
};

// The texts of the x and y fields after a step.
struct WindowTexts {
    std::string x1;
    std::string x2;
    std::string y1;
};

// One notch of the wheel, or Ctrl++ / Ctrl+-, narrows or widens the
// window by this factor.
inline constexpr double kZoomFactor = 1.25;
// Shift and an arrow key move the picture by this many pixels.
inline constexpr int kPanStepPixels = 50;

// The window narrowed by kZoomFactor for each of `notches` (widened for
// negative ones) about the world point shown at (column, row) of a picture
// of width x height pixels, which stays where it is; a reversed range
// stays reversed.  The window's y2 is the one the drawing derived.  None
// when a limit would not be a finite double.
std::optional<WindowTexts> Zoomed(const WorldWindow& window, int notches, double column, double row,
                                  int width, int height);

// The window moved so that the picture moves by (dx, dy) pixels, right and
// down for positive ones.  None when a limit would not be a finite double.
std::optional<WindowTexts> Panned(const WorldWindow& window, double dx, double dy, int width, int height);

// Whether the panel, given `inputs` (the fields typed and left when
// fieldsLeft, the upper limit then derived for a client area of that size)
// and then "Start", draws without an arithmetic error.  Tried on a picture
// of its own of the windows' size.  Running out of memory throws
// std::bad_alloc.
bool DrawsWithoutError(const Inputs& inputs, int clientWidth, int clientHeight,
                       const DrawingOptions& options);

} // namespace core
