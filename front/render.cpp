#include "front/render.h"

#include <unistd.h>

#include <iostream>

#include "core/panel_model.h"
#include "pictures/axes_picture.h"
#include "pictures/picture_file.h"
#include "pictures/vector_picture.h"

Rendering DrawRequest(const CommandLine& request, core::PolylineObserver* observer,
                      const core::DrawingOptions& options)
{
    core::Inputs inputs;
    inputs.x1 = request.x1.value_or(inputs.x1);
    inputs.x2 = request.x2.value_or(inputs.x2);
    inputs.y1 = request.y1.value_or(inputs.y1);
    inputs.alfa = request.alfa.value_or(inputs.alfa);
    inputs.beta = request.beta.value_or(inputs.beta);
    inputs.fieldsLeft = request.x1 || request.x2 || request.y1;
    Rendering result;
    result.picture = std::make_unique<core::OwnedPicture>(core::kPictureWidth, core::kPictureHeight);
    result.picture->Observer = observer;
    result.error = core::DrawAsTyped(*result.picture, inputs, options, &result.view);
    result.picture->Observer = nullptr;
    return result;
}

int Render(const CommandLine& request)
{
    // One picture per process: the fast path's tables (several milliseconds
    // to build) would cost more than they save, and the exact routines draw
    // the same picture.
    const core::DrawingOptions options{core::DrawingPath::Exact, request.visibility};
    const std::optional<PictureFormat> format =
        request.file == "-" ? std::optional(PictureFormat::Png) : PictureFormatOf(request.file);
    const bool vector = format && IsVector(*format);
    PolylineRecorder recorder;
    Rendering rendering = DrawRequest(request, vector ? &recorder : nullptr, options);
    if (!rendering.error.empty()) {
        std::cerr << rendering.error << '\n';
        return 1;
    }
    // Over the finished picture, from the axonometry it was drawn with.
    const core::OwnedPicture& drawn = *rendering.picture;
    const core::ShownView& view = rendering.view;
    std::string failure;
    if (vector) {
        VectorPicture picture = VectorPictureOf(*rendering.picture, recorder);
        if (request.axes)
            AddAxesPaths(picture, AxesFigureOf(drawn, view));
        failure = SaveBytes(RowOf(*format).vectorEncoder(picture), request.file);
    } else {
        if (request.axes)
            DrawAxes(rendering.picture->Bitmap(), AxesFigureOf(drawn, view));
        const core::TBitmap* bitmap = &rendering.picture->Bitmap();
        core::TBitmap enlarged;
        if (request.scale > 1) {
            core::Enlarge(*bitmap, request.scale, enlarged);
            bitmap = &enlarged;
        }
        failure = request.file == "-" ? StreamPicture(*bitmap, STDOUT_FILENO, "standard output")
                                      : SavePicture(*bitmap, request.file);
    }
    if (!failure.empty()) {
        std::cerr << "palvoran: " << failure << '\n';
        return 1;
    }
    return 0;
}
