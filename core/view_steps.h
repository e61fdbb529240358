#pragma once
// Steering the view from the view window: zooming about a pixel and panning
// by pixels.  Each step is a new set of the x and y fields' texts (the
// upper y limit is derived from them as the panel derives it); the panel
// model takes it only when it draws without an error.
#include <optional>
#include <string>

#include "shown_view.h"

namespace core {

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

// The window of `view` narrowed by kZoomFactor for each of `notches`
// (widened for negative ones) about the world point shown at (column, row)
// of a picture of width x height pixels, which stays where it is; a
// reversed range stays reversed.  None when a limit would not be a finite
// double.
std::optional<WindowTexts> Zoomed(const ShownView& view, int notches, double column, double row, int width,
                                  int height);

// The window of `view` moved so that the picture moves by (dx, dy) pixels,
// right and down for positive ones.  None when a limit would not be a
// finite double.
std::optional<WindowTexts> Panned(const ShownView& view, double dx, double dy, int width, int height);

} // namespace core
