#pragma once
// The axes figure drawn into a picture file's bitmap (--axes), with the pen
// and a small font of its own: the front draws without Qt.
#include "core/bitmap.h"
#include "pictures/axes_figure.h"
#include "pictures/vector_picture.h"

// The colour of the figure, and the light ground of its labels.
inline constexpr core::TRgb kAxesColour{0, 0, 255};
inline constexpr core::TRgb kAxesHalo{255, 255, 255};

// Draws `figure` over `bitmap`: the axis images with arrowheads, and the
// labels in a 5 x 7 pixel font, each on its halo.  Nothing for an invalid figure.
void DrawAxes(core::TBitmap& bitmap, const AxesFigure& figure);

// The same figure as paths over a vector picture, drawn after its own
// paths: the strokes, the halos and the glyphs' pixels as the raster has them.
void AddAxesPaths(VectorPicture& picture, const AxesFigure& figure);
