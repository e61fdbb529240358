#pragma once
// The axes figure drawn into a picture file's bitmap (--axes), with the pen
// and a small font of its own: the front draws without Qt.
#include "core/bitmap.h"
#include "pictures/axes_figure.h"

// The colour of the figure, as in the window.
inline constexpr core::TRgb kAxesColour{0, 0, 255};

// Draws `figure` over `bitmap`: the axis images with arrowheads, and the
// labels in a 5 x 7 pixel font with a white rim.  Nothing for an invalid figure.
void DrawAxes(core::TBitmap& bitmap, const AxesFigure& figure);
