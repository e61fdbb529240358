#include "pictures/shown_picture.h"

#include "pictures/axes_picture.h"
#include "pictures/quoted.h"

std::optional<AxesFigure> ShownAxesFigure(const core::PanelModel& model, bool axes)
{
    if (!axes || !model.Drawn() || !model.Complete())
        return std::nullopt;
    AxesFigure figure = AxesFigureOf(model.Picture(), model.Drawn());
    if (!figure.valid)
        return std::nullopt;
    return figure;
}

std::string NotWholeDrawing(const std::string& name)
{
    return "cannot write " + Quoted(name) +
           ": the picture shown is not the whole drawing of the inputs (press Start, then save)";
}

void ShownRaster(const core::PanelModel& model, bool axes, int scale, core::TBitmap& out)
{
    const std::optional<AxesFigure> figure = ShownAxesFigure(model, axes);
    if (!figure) {
        core::Enlarge(model.Picture().Bitmap(), scale, out);
        return;
    }
    // The figure is drawn over a copy at the picture's size, then enlarged
    // with it: its pixels are blocks as the picture's are.
    core::TBitmap shown;
    core::Enlarge(model.Picture().Bitmap(), 1, shown);
    DrawAxes(shown, *figure);
    core::Enlarge(shown, scale, out);
}

std::optional<VectorPicture> ShownVector(const core::PanelModel& model, bool axes)
{
    const core::Plotter& picture = model.Picture();
    // Before any drawing the picture is white: a page with no path.
    if (!model.Drawn())
        return VectorPicture{picture.ImageWidth(), picture.ImageHeight(), {}};
    if (!model.ShowsDrawingOfInputs())
        return std::nullopt;
    std::optional<VectorPicture> vector =
        RedrawnVectorPicture(*model.Drawn(), picture.ImageWidth(), picture.ImageHeight());
    if (!vector)
        return std::nullopt;
    if (const std::optional<AxesFigure> figure = ShownAxesFigure(model, axes))
        AddAxesPaths(*vector, *figure);
    return vector;
}

