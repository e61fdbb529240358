/*
 * Draws the picture a command line asks for and sends it to a file or standard output. DrawRequest
 * returns picture, model and error text together; Render looks at the error before it writes
 * anything. Turntable draws its frames through DrawRequest too.
 */
#include "front/render.h"

#include <unistd.h>

#include <iostream>

#include "pictures/shown_file.h"

Rendering DrawRequest(const CommandLine& request, const core::DrawingOptions& options)
{
    core::Inputs inputs;
    inputs.x1 = request.x1.value_or(inputs.x1);
    inputs.x2 = request.x2.value_or(inputs.x2);
    inputs.y1 = request.y1.value_or(inputs.y1);
    inputs.alfa = request.alfa.value_or(inputs.alfa);
    inputs.beta = request.beta.value_or(inputs.beta);
    // Only x1, x2 and y1 count here; alfa or beta alone leave it false.
    inputs.fieldsLeft = request.x1 || request.x2 || request.y1;
    Rendering result;
    result.picture = std::make_unique<core::OwnedPicture>(core::kPictureWidth, core::kPictureHeight);
    result.picture->ClearImage(255, 255, 255);
    // The model is given the picture by reference: on the heap its address survives a move of the
    // Rendering, and as the earlier member it is destroyed after the model.
    result.model = std::make_unique<core::PanelModel>(*result.picture);
    result.model->UseOptions(options);
    result.error = core::StartAsTyped(*result.model, inputs);
    return result;
}

int Render(const CommandLine& request)
{
    // One picture per process: the fast path's tables (several milliseconds
    // to build) would cost more than they save, and the exact routines draw
    // the same picture.
    const Rendering rendering = DrawRequest(request, {core::DrawingPath::Exact, request.visibility});
    if (!rendering.error.empty()) {
        std::cerr << rendering.error << '\n';
        return 1;
    }
    const std::string failure =
        request.file == "-"
            ? StreamShown(*rendering.model, STDOUT_FILENO, "standard output", request.scale, request.axes)
            : WriteShown(*rendering.model, request.file, request.scale, request.axes);
    if (!failure.empty()) {
        std::cerr << "palvoran: " << failure << '\n';
        return 1;
    }
    return 0;
}
