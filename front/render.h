#pragma once
// Drawing the picture without a display and writing it to a file.
#include <memory>
#include <string>

#include "core/plotter.h"
#include "core/shown_view.h"
#include "core/surface.h"
#include "front/command_line.h"

// What the program's windows show after the texts of `request` have been
// entered into the control panel as a user would type them and "Start" has
// been pressed, computed by the drawing core alone: the view window's
// picture, or the text of the error report that "Start" raised (the picture
// is then no picture of the windows: it is left as the error found it).
// Throws std::bad_alloc when memory runs out.
struct Rendering {
    std::unique_ptr<core::OwnedPicture> picture;
    // What the picture was drawn from, when it was drawn without an error.
    core::ShownView view;
    std::string error;
};
// `observer`, if given, is told of every polyline of the drawing.
Rendering DrawRequest(const CommandLine& request, core::PolylineObserver* observer = nullptr,
                      const core::DrawingOptions& options = {});

// Draws `request` and writes the picture to its file ("-": PNG on standard
// output): a raster picture, with the axes over it and enlarged as asked,
// or the vector picture.  Returns the process's exit status: 0, or 1 after an arithmetic
// error or a file that could not be written (reported on stderr).
int Render(const CommandLine& request);
