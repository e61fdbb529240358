#pragma once
// The view shown written to a file: the format its name says, a raster
// picture as shown_picture.h gives it, a vector picture redrawn; --render
// and the windows' Save write it so.
#include <string>

#include "core/panel_model.h"

// Writes the view shown to `path`, as the picture files are written (a
// raster file atomically); returns one line saying what failed, or an empty
// string.
std::string WriteShown(const core::PanelModel& model, const std::string& path, int scale, bool axes);

// Writes the raster picture as PNG into the open descriptor `fd`; `shown`
// names it in the message on failure.
std::string StreamShown(const core::PanelModel& model, int fd, const std::string& shown, int scale, bool axes);
