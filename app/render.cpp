#include "render.h"

#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>

#include "axes_picture.h"
#include "core/surface.h"
#include "core/world_window.h"
#include "picture_file.h"
#include "runtime/number_text.h"
#include "vector_picture.h"

namespace {

// The control panel and the view window as the program creates them: the
// texts of the fields, the spin edits' lower limit, the view window's client
// area and its image.
struct PanelTexts {
    std::string x1 = "-1";
    std::string x2 = "1";
    std::string y1 = "-1";
    std::string y2 = "1";
    std::string alfa = "20";
    std::string beta = "30";
};
constexpr int kAngleMinimum = 1;
constexpr int kClientWidth = 500;
constexpr int kClientHeight = 505;

// A handler's error as the windows report it; running out of memory is no
// error to report and goes on.
template <class Body>
std::string Reported(Body body)
{
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return std::string(e.what()) + ".";
    }
    return {};
}

} // namespace

Rendering Draw(const CommandLine& request, core::PolylineObserver* observer)
{
    Rendering result;
    result.picture = std::make_unique<core::Picture>(kClientWidth, kClientHeight);
    core::Picture& d = *result.picture;
    d.ClearImage(255, 255, 255);

    PanelTexts texts;
    if (request.x1)
        texts.x1 = *request.x1;
    if (request.x2)
        texts.x2 = *request.x2;
    if (request.y1)
        texts.y1 = *request.y1;
    // Leaving the last field typed into derives the upper limit (the panel's
    // SetY2); after an error its field keeps the text it had.
    if (request.x1 || request.x2 || request.y1) {
        (void)Reported([&] {
            const double x1 = rt::EditNumber(texts.x1);
            const double x2 = rt::EditNumber(texts.x2);
            const double y1 = rt::EditNumber(texts.y1);
            texts.y2 = rt::TwoDecimalText(core::UpperY(x1, x2, y1, kClientWidth, kClientHeight));
        });
    }
    // In the windows each new angle text redraws at once (or, before any
    // "Start", does what "Start" does).  Those drawings are not repeated
    // here: "Start" reads every field and the corners afresh, clears the
    // whole bitmap, and each step of DrawSurface sets the plotter's fields
    // it reads (window and mapping, axes, mesh parameters, the pen) before
    // reading them, so nothing an earlier drawing left, nor an error it
    // reported, reaches the picture or the message below.
    if (request.alfa)
        texts.alfa = *request.alfa;
    if (request.beta)
        texts.beta = *request.beta;

    // "Start": ReadParameters, then the drawing.
    result.error = Reported([&] {
        d.X1 = rt::EditNumber(texts.x1);
        d.X2 = rt::EditNumber(texts.x2);
        d.Y1 = rt::EditNumber(texts.y1);
        d.Y2 = rt::EditNumber(texts.y2);
        const double alfa = rt::SpinValue(texts.alfa, kAngleMinimum);
        const double beta = rt::SpinValue(texts.beta, kAngleMinimum);
        SetCorners();
        d.ClearImage(255, 255, 255);
        d.Observer = observer;
        core::DrawSurface(d, alfa, beta);
        d.Observer = nullptr;
    });
    return result;
}

int Render(const CommandLine& request)
{
    // One picture per process: the fast path's tables (several milliseconds
    // to build) would cost more than they save, and the exact routines draw
    // the same picture.
    core::SetDrawingPath(core::DrawingPath::Exact);
    const std::optional<PictureFormat> format =
        request.file == "-" ? std::optional(PictureFormat::Png) : PictureFormatOf(request.file);
    const bool vector = format == PictureFormat::Svg || format == PictureFormat::Pdf;
    PolylineRecorder recorder;
    Rendering rendering = Draw(request, vector ? &recorder : nullptr);
    if (!rendering.error.empty()) {
        std::cerr << rendering.error << '\n';
        return 1;
    }
    std::string failure;
    if (vector) {
        const VectorPicture picture = VectorPictureOf(*rendering.picture, recorder);
        failure =
            SaveBytes(format == PictureFormat::Svg ? SvgText(picture) : PdfBytes(picture), request.file);
    } else {
        // Over the finished picture, from the axonometry it was drawn with.
        if (request.axes)
            DrawAxes(rendering.picture->Bitmap(), AxesFigureOf(*rendering.picture));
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
