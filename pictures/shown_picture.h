#pragma once
// The one way out of the view shown: the picture as the view shows it
// (enlarged, with the axes figure over it when asked) or drawn again as
// vector paths.  --render, the windows' Save, Copy and Print (through
// shown_file.h) and the page's downloads all take it.
#include <optional>
#include <string>

#include "core/bitmap.h"
#include "core/panel_model.h"
#include "pictures/axes_figure.h"
#include "pictures/vector_picture.h"

// The axes figure the view shows over the picture when asked: over a
// drawing that ended without an error, stating the view it was drawn with.
std::optional<AxesFigure> ShownAxesFigure(const core::PanelModel& model, bool axes);

// The picture as the view shows it, enlarged `scale` times (each pixel a
// scale x scale block), with the axes figure over it when asked and the
// drawing ended without an error.
void ShownRaster(const core::PanelModel& model, bool axes, int scale, core::TBitmap& out);

// The view shown as vector paths, with the axes figure's when asked: no
// path before any drawing; none when the picture is not the whole drawing
// of the inputs (a field left with other values since, or a drawing that
// an error cut short).
std::optional<VectorPicture> ShownVector(const core::PanelModel& model, bool axes);

// Why no vector file of the view shown can be written (ShownVector gave
// none); `name` is the file's name.
std::string NotWholeDrawing(const std::string& name);
