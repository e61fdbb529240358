#pragma once
// The view shown: what a picture on screen (or in a file) was drawn from.
// The panel model keeps the one of its last drawing; the view's steps, the
// axes figure and the vector redraw read it, so every front states and
// redraws a picture from the same record.
#include "surface.h"

namespace core {

struct ViewAngles {
    double alfa = 0;
    double beta = 0;
};

struct ShownView {
    // The world window as the drawing read it; y2 the one the drawing
    // derived from the image's size, whatever the greyed field shows.
    double x1 = 0;
    double x2 = 0;
    double y1 = 0;
    double y2 = 0;
    ViewAngles angles;
    DrawingOptions options;
};

} // namespace core
