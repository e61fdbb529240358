#include "panel_model.h"

#include <cstring>
#include <new>

#include "plotter.h"
#include "runtime/float_error.h"
#include "runtime/number_text.h"
#include "world_window.h"

namespace core {

namespace {

bool IsAngle(Field field) { return field == Field::Alfa || field == Field::Beta; }

int SpinValueOf(const std::string& text) { return rt::SpinValue(text, kAngleMinimum); }

} // namespace

PanelModel::PanelModel(Plotter& picture, bool picturesOnlyHere)
    : picture_(picture), picturesOnlyHere_(picturesOnlyHere), clientWidth_(kPictureWidth),
      clientHeight_(kPictureHeight)
{
    const Inputs design;
    texts_ = {design.x1,
              design.x2,
              design.y1,
              std::to_string(SpinValueOf(design.alfa)),
              std::to_string(SpinValueOf(design.beta)),
              std::string(kDesignUpperY)};
    // Room for any report, so that making one after memory ran short does
    // not need more.
    report_.reserve(64);
}

void PanelModel::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
}

const std::string& PanelModel::Text(Field field) const { return texts_[static_cast<int>(field)]; }

Inputs PanelModel::Texts() const
{
    Inputs inputs;
    inputs.x1 = Text(Field::X1);
    inputs.x2 = Text(Field::X2);
    inputs.y1 = Text(Field::Y1);
    inputs.alfa = Text(Field::Alfa);
    inputs.beta = Text(Field::Beta);
    return inputs;
}

bool PanelModel::ShowsDrawingOfInputs() const
{
    return drawn_ && complete_ && drawn_->x1 == picture_.X1 && drawn_->x2 == picture_.X2 &&
           drawn_->y1 == picture_.Y1;
}

template <class Body>
Outcome PanelModel::Event(Body body)
{
    redrawn_ = false;
    beep_ = false;
    anglesRead_ = false;
    report_.clear();
    try {
        body();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // Into the room kept for it: no allocation for a report's length.
        AssignReportOf(report_, e);
    }
    return {redrawn_, beep_, anglesRead_, report_};
}

Outcome PanelModel::Type(Field field, const std::string& text)
{
    return Event([&] {
        if (field == Field::UpperY)
            return;
        if (IsAngle(field))
            SetAngleText(field, text);
        else
            TextOf(field) = text;
    });
}

Outcome PanelModel::LeaveField()
{
    return Event([&] { DeriveUpperY(); });
}

Outcome PanelModel::LeaveAngle(Field angle)
{
    return Event([&] {
        if (!IsAngle(angle))
            return;
        if (const auto bound = rt::SpinIntoRange(Text(angle), kAngleMinimum, kAngleMaximum))
            SetAngleText(angle, std::to_string(*bound));
    });
}

Outcome PanelModel::StepAngle(Field angle, int direction)
{
    return Event([&] {
        if (!IsAngle(angle))
            return;
        SetAngleText(angle, std::to_string(rt::SpinStep(SpinValueOf(Text(angle)),
                                                        std::int64_t{direction} * kAngleIncrement,
                                                        kAngleMinimum, kAngleMaximum)));
    });
}

Outcome PanelModel::Start()
{
    return Event([&] { Construction(); });
}

Outcome PanelModel::SetAngles(int alfa, int beta)
{
    return Event([&] { SetAnglesUnguarded(alfa, beta); });
}

Outcome PanelModel::Turn(int dx, int dy)
{
    return Event([&] {
        // As the arrows would set them: the value read, moved, kept in range.
        auto turned = [this](Field angle, int delta) {
            const int value = SpinValueOf(Text(angle));
            if (delta == 0)
                return value;
            return rt::SpinStep(value, delta, kAngleMinimum, kAngleMaximum);
        };
        SetAnglesUnguarded(turned(Field::Alfa, dx), turned(Field::Beta, dy));
    });
}

namespace {

// The world window of the picture shown, or of the fields before any
// drawing, with the upper y the drawing derives from the image's size;
// none when it cannot be read.
std::optional<ShownView> StepFrom(const std::optional<ShownView>& drawn, const Inputs& texts, int width,
                                  int height)
{
    try {
        ShownView view;
        if (drawn) {
            view = *drawn;
        } else {
            view.x1 = rt::EditNumber(texts.x1);
            view.x2 = rt::EditNumber(texts.x2);
            view.y1 = rt::EditNumber(texts.y1);
        }
        view.y2 = UpperY(view.x1, view.x2, view.y1, width, height);
        return view;
    } catch (const rt::FloatError&) {
        return std::nullopt;
    }
}

} // namespace

Outcome PanelModel::Zoom(int notches, double column, double row)
{
    const int width = picture_.ImageWidth();
    const int height = picture_.ImageHeight();
    const std::optional<ShownView> view = StepFrom(drawn_, Texts(), width, height);
    return Step(view ? Zoomed(*view, notches, column, row, width, height) : std::nullopt);
}

Outcome PanelModel::Pan(int dx, int dy)
{
    const int width = picture_.ImageWidth();
    const int height = picture_.ImageHeight();
    const std::optional<ShownView> view = StepFrom(drawn_, Texts(), width, height);
    return Step(view ? Panned(*view, dx, dy, width, height) : std::nullopt);
}

Outcome PanelModel::ResetView() { return Take(Inputs{}); }

Outcome PanelModel::Step(const std::optional<WindowTexts>& texts)
{
    if (!texts)
        return Event([&] { beep_ = true; });
    // The angles as they stand, as "Start" reads them.
    Inputs inputs = Texts();
    inputs.x1 = texts->x1;
    inputs.x2 = texts->x2;
    inputs.y1 = texts->y1;
    inputs.fieldsLeft = true;
    return Take(inputs);
}

Outcome PanelModel::Take(const Inputs& inputs)
{
    // Tried first on a picture of its own: a step that fails leaves the
    // view, the fields and the picture as they are.
    bool draws = false;
    {
        OwnedPicture trialPicture(kPictureWidth, kPictureHeight);
        PanelModel trial(trialPicture);
        trial.SetClientSize(clientWidth_, clientHeight_);
        trial.UseOptions(options_);
        draws = trial.Load(inputs).report.empty() && trial.Start().report.empty();
    }
    if (!draws)
        return Event([&] { beep_ = true; });
    Load(inputs);
    return Start();
}

Outcome PanelModel::SetVisibility(Visibility visibility)
{
    return Event([&] {
        if (options_.visibility == visibility)
            return;
        options_.visibility = visibility;
        // Until "Start" has read the inputs there is no world window: the
        // first drawing takes the choice.
        if (!parametersRead_)
            return;
        redrawn_ = true;
        Clear();
        DrawSurface(angles_);
    });
}

Outcome PanelModel::ShowAxes(bool shown)
{
    return Event([&] { axes_ = shown; });
}

Outcome PanelModel::Load(const Inputs& inputs)
{
    return Event([&] {
        TextOf(Field::Alfa) = inputs.alfa;
        TextOf(Field::Beta) = inputs.beta;
        TextOf(Field::X1) = inputs.x1;
        TextOf(Field::X2) = inputs.x2;
        TextOf(Field::Y1) = inputs.y1;
        if (inputs.fieldsLeft)
            DeriveUpperY();
        else
            TextOf(Field::UpperY) = std::string(kDesignUpperY);
    });
}

void PanelModel::DeriveUpperY()
{
    // Each limit is stored as it is read: an error keeps those before it,
    // and the greyed field its text.
    picture_.X1 = rt::EditNumber(Text(Field::X1));
    picture_.X2 = rt::EditNumber(Text(Field::X2));
    picture_.Y1 = rt::EditNumber(Text(Field::Y1));
    picture_.Y2 = UpperY(picture_.X1, picture_.X2, picture_.Y1, clientWidth_, clientHeight_);
    TextOf(Field::UpperY) = rt::TwoDecimalText(picture_.Y2);
}

ViewAngles PanelModel::ReadParameters()
{
    picture_.X1 = rt::EditNumber(Text(Field::X1));
    picture_.X2 = rt::EditNumber(Text(Field::X2));
    picture_.Y1 = rt::EditNumber(Text(Field::Y1));
    picture_.Y2 = rt::EditNumber(Text(Field::UpperY));
    const ViewAngles angles{static_cast<double>(SpinValueOf(Text(Field::Alfa))),
                            static_cast<double>(SpinValueOf(Text(Field::Beta)))};
    SetCorners();
    angles_ = angles;
    anglesRead_ = true;
    parametersRead_ = true;
    return angles;
}

void PanelModel::Construction()
{
    // A drawing command, even when reading the fields ends it.
    redrawn_ = true;
    const ViewAngles angles = ReadParameters();
    Clear();
    DrawSurface(angles);
}

void PanelModel::ChangeView()
{
    // Until "Start" has read the inputs there are no world window and no
    // corners to draw with: a change of an angle draws what "Start" would.
    if (!parametersRead_) {
        Construction();
        return;
    }
    redrawn_ = true;
    angles_ = {static_cast<double>(SpinValueOf(Text(Field::Alfa))),
               static_cast<double>(SpinValueOf(Text(Field::Beta)))};
    anglesRead_ = true;
    Clear();
    DrawSurface(angles_);
}

void PanelModel::SetAngleText(Field angle, const std::string& text)
{
    std::string& current = TextOf(angle);
    if (current == text)
        return;
    current = text;
    ChangeView();
}

void PanelModel::SetAnglesUnguarded(int alfa, int beta)
{
    // Both texts first, then one redraw: a turn of both angles is one change
    // of the view.  A text that reads as the value already ("020") stays.
    bool changed = false;
    for (const auto& [angle, value] : {std::pair{Field::Alfa, alfa}, std::pair{Field::Beta, beta}}) {
        if (SpinValueOf(Text(angle)) == value)
            continue;
        TextOf(angle) = std::to_string(value);
        changed = true;
    }
    if (changed)
        ChangeView();
}

void PanelModel::Clear()
{
    if (!picturesOnlyHere_) {
        picture_.ClearImage(255, 255, 255);
        drawnBox_ = {};
        return;
    }
    // What ClearImage does, on the part that is not white.
    TBitmap& bitmap = picture_.Bitmap();
    std::uint8_t* pixels = bitmap.ScanLine(0);
    const std::size_t bytes = kBytesPerPixel * static_cast<std::size_t>(drawnBox_.right - drawnBox_.left);
    for (int row = drawnBox_.top; row < drawnBox_.bottom; ++row)
        std::memset(pixels + row * bitmap.BytesPerLine() + kBytesPerPixel * drawnBox_.left, 255, bytes);
    drawnBox_ = {};
}

void PanelModel::DrawSurface(ViewAngles angles)
{
    drawn_ = ShownView{picture_.X1, picture_.X2, picture_.Y1, picture_.Y2, angles, options_};
    complete_ = false;
    // An error may leave pixels anywhere.  The box of what the drawing
    // wrote costs a pass over its points: taken only where a redraw clears
    // by it.
    drawnBox_ = {0, 0, picture_.ImageWidth(), picture_.ImageHeight()};
    PixelBox written = drawnBox_;
    core::DrawSurface(picture_, angles.alfa, angles.beta, options_, picturesOnlyHere_ ? &written : nullptr);
    drawnBox_ = written;
    complete_ = true;
    // The drawing derives the upper y afresh; the text read before it may
    // have said otherwise (its design text "1" until a field is left).
    drawn_->y2 = picture_.Y2;
}

std::string StartAsTyped(PanelModel& model, const Inputs& inputs)
{
    // An error in leaving the fields is followed by "Start"'s own report
    // (which reads them again), or by none; "Start" is the last word.
    (void)model.Load(inputs);
    return std::string(model.Start().report);
}

std::string DrawAsTyped(Plotter& picture, const Inputs& inputs, const DrawingOptions& options)
{
    picture.ClearImage(255, 255, 255);
    PanelModel model(picture);
    model.UseOptions(options);
    return StartAsTyped(model, inputs);
}

} // namespace core
