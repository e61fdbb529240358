#include "inputs.h"

#include <exception>
#include <new>

#include "plotter.h"
#include "runtime/number_text.h"
#include "world_window.h"

namespace core {

namespace {

// An arithmetic error as the windows report it; running out of memory is no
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

std::string DeriveUpperY(Plotter& d, const Inputs& inputs, int clientWidth, int clientHeight)
{
    d.X1 = rt::EditNumber(inputs.x1);
    d.X2 = rt::EditNumber(inputs.x2);
    d.Y1 = rt::EditNumber(inputs.y1);
    d.Y2 = UpperY(d.X1, d.X2, d.Y1, clientWidth, clientHeight);
    return rt::TwoDecimalText(d.Y2);
}

ViewAngles ReadInputs(Plotter& d, const Inputs& inputs, std::string_view upperY)
{
    d.X1 = rt::EditNumber(inputs.x1);
    d.X2 = rt::EditNumber(inputs.x2);
    d.Y1 = rt::EditNumber(inputs.y1);
    d.Y2 = rt::EditNumber(upperY);
    const ViewAngles angles{static_cast<double>(rt::SpinValue(inputs.alfa, kAngleMinimum)),
                            static_cast<double>(rt::SpinValue(inputs.beta, kAngleMinimum))};
    SetCorners();
    return angles;
}

void DrawView(Plotter& d, ViewAngles angles, const DrawingOptions& options)
{
    d.ClearImage(255, 255, 255);
    DrawSurface(d, angles.alfa, angles.beta, options);
}

std::string DrawAsTyped(Plotter& d, const Inputs& inputs, const DrawingOptions& options)
{
    d.ClearImage(255, 255, 255);
    // Leaving the last field typed into derives the upper limit; after an
    // error its field keeps the text it had.
    std::string upperY(kDesignUpperY);
    if (inputs.fieldsLeft)
        (void)Reported([&] { upperY = DeriveUpperY(d, inputs, kPictureWidth, kPictureHeight); });
    // In the windows each new angle text redraws at once (or, before any
    // "Start", does what "Start" does).  Those drawings are not repeated
    // here: "Start" reads every field and the corners afresh, clears the
    // whole bitmap, and each step of DrawSurface sets the plotter's fields
    // it reads (window and mapping, axes, mesh parameters, the pen) before
    // reading them, so nothing an earlier drawing left, nor an error it
    // reported, reaches the picture or the report.  "Start" with the angle
    // texts as typed is therefore the last drawing the windows make.
    return Reported([&] { DrawView(d, ReadInputs(d, inputs, upperY), options); });
}

} // namespace core
