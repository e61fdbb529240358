#pragma once
// A picture drawn by the core as "Start" draws it, with its polylines recorded.
#include <memory>

#include "core/plotter.h"
#include "core/surface.h"
#include "pictures/vector_picture.h"

struct DrawnPicture {
    std::unique_ptr<core::OwnedPicture> picture = std::make_unique<core::OwnedPicture>(500, 505);
    PolylineRecorder recorder;

    // Throws the run time's errors as the drawing raises them.
    DrawnPicture(double x1, double x2, double y1, double alfa, double beta, bool record = true,
                 core::Visibility visibility = core::Visibility::SeeThrough)
    {
        core::OwnedPicture& p = *picture;
        p.X1 = x1;
        p.X2 = x2;
        p.Y1 = y1;
        SetCorners();
        p.ClearImage(255, 255, 255);
        if (record)
            p.Observer = &recorder;
        core::DrawSurface(p, alfa, beta, {core::kDefaultDrawingPath, visibility});
        p.Observer = nullptr;
    }
};
