#pragma once
// Drawing the picture without a display and writing it to a file.
#include <memory>
#include <string>

#include "core/panel_model.h"
#include "core/plotter.h"
#include "core/surface.h"
#include "front/command_line.h"

// What the program's windows show after the texts of `request` have been
// entered into the control panel as a user would type them and "Start" has
// been pressed: the panel model with its picture, and the text of the error
// report that "Start" raised (the picture is then no picture of the
// windows: it is left as the error found it).  Throws std::bad_alloc when
// memory runs out.
struct Rendering {
    std::unique_ptr<core::OwnedPicture> picture;
    std::unique_ptr<core::PanelModel> model;
    std::string error;
};
Rendering DrawRequest(const CommandLine& request, const core::DrawingOptions& options = {});

// Draws `request` and writes the picture to its file ("-": PNG on standard
// output): a raster picture, with the axes over it and enlarged as asked,
// or the vector picture.  Returns the process's exit status: 0, or 1 after an arithmetic
// error or a file that could not be written (reported on stderr).
int Render(const CommandLine& request);
