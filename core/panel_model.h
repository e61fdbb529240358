#pragma once
// The control panel and the view's steering, without a window system: the
// texts of the inputs, the options, whether "Start" has read the inputs,
// and the view last drawn, with every rule that turns the user's events
// into a picture.  The windows, the page and the command line are faces of
// it: they hand it their events and show what each event returns.
//
// An event ends normally after an arithmetic error: its report (the error's
// text and a full stop) is returned, the picture left as the error left it.
// Running out of memory throws std::bad_alloc, which each front handles in
// its own way.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "geometry.h"
#include "inputs.h"
#include "reports.h"
#include "shown_view.h"
#include "surface.h"
#include "view_steps.h"

namespace core {

class Plotter;

// The page's order: its script names the fields by these numbers.
enum class Field { X1, X2, Y1, Alfa, Beta, UpperY };
inline constexpr int kFieldCount = 6;

// What an event asks of the front.
struct Outcome {
    // A drawing command ran ("Start", a change of an angle, a step of the
    // view), whether or not an error ended it: the picture is to be shown
    // again.
    bool redrawn = false;
    // A step of the view was refused: it would have ended in an error.
    bool beep = false;
    // The angles were read for a drawing (Angles() holds them), by "Start"
    // or a change of an angle; not when an error stopped the reading first.
    bool anglesRead = false;
    // The error report, or empty; valid until the next event.
    std::string_view report;
};

class PanelModel {
public:
    // Draws into `picture`.  `picturesOnlyHere`: nothing else writes into the
    // picture, so a redraw need clear only what the last drawing wrote.
    explicit PanelModel(Plotter& picture, bool picturesOnlyHere = false);
    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    // The size of the area the upper y is derived for when a field is left:
    // the view window's client area, which a user may resize; the picture's
    // size until told.
    void SetClientSize(int width, int height);

    // The picture it draws into, and the mapping of its last drawing.
    Plotter& Picture() const { return picture_; }
    const std::string& Text(Field field) const;
    Inputs Texts() const;
    const DrawingOptions& Options() const { return options_; }
    bool AxesShown() const { return axes_; }
    // Whether "Start" has read the inputs and set the corners.
    bool ParametersRead() const { return parametersRead_; }
    // The angles last read for a drawing, by "Start" or a change of an angle.
    ViewAngles Angles() const { return angles_; }
    // The view of the last drawing, none before the first; Complete(): it
    // ended without an error.
    const std::optional<ShownView>& Drawn() const { return drawn_; }
    bool Complete() const { return complete_; }
    // Whether the picture is the whole drawing of the inputs as last read:
    // drawn to its end, and no field left since with other values.
    bool ShowsDrawingOfInputs() const;
    // The pixels that the last drawing may have written (all of them when an
    // error ended it).
    PixelBox DrawnBox() const { return drawnBox_; }

    // Typing into an x or y field changes its text alone; typing into an
    // angle's field redraws when the text changed (the spin edit's change).
    // The upper y field cannot be typed into.
    Outcome Type(Field field, const std::string& text);
    // Leaving an x or y field derives the upper y.
    Outcome LeaveField();
    // Leaving an angle's field brings a whole number into the spin range.
    Outcome LeaveAngle(Field angle);
    // The arrows and the Up and Down keys.
    Outcome StepAngle(Field angle, int direction);
    Outcome Start();
    // Both angles' texts set to these values (those whose value differs),
    // then one redraw.
    Outcome SetAngles(int alfa, int beta);
    // A drag by (dx, dy) pixels: one degree a pixel, within the spin range.
    Outcome Turn(int dx, int dy);
    // Steps of the world window of the picture shown (before any drawing,
    // of the fields): the x and y fields' texts written and left, then
    // "Start".  A step that would end in an error is refused (beep).
    // Narrows the window by kZoomFactor a notch (widens it for negative
    // ones) about the point at (column, row) of the picture.
    Outcome Zoom(int notches, double column, double row);
    // Moves the picture by (dx, dy) pixels.
    Outcome Pan(int dx, int dy);
    // Back to the design inputs, the angles included, and "Start".
    Outcome ResetView();
    // The visibility option: once the inputs have been read, a change
    // redraws at the angles last read.
    Outcome SetVisibility(Visibility visibility);
    // The axes figure over the picture; the picture itself stays.
    Outcome ShowAxes(bool shown);
    // The options set without a redraw: for a model about to be given its
    // inputs, and for the benchmarks' choice of path.
    void UseOptions(const DrawingOptions& options) { options_ = options; }

    // The inputs given as a user gives them, without a drawing: the angle
    // texts typed with their change held back, the x and y texts typed and,
    // when fieldsLeft, left (else the upper y shows its design text).
    Outcome Load(const Inputs& inputs);

    // The pieces of the events, for the fronts that name them.  Each throws
    // the arithmetic errors.
    // "Start"'s reading: the fields into the world window, the angles as the
    // spin edits read them, the corners.
    ViewAngles ReadParameters();
    // The picture drawn afresh at these angles on the world window as read.
    void DrawSurface(ViewAngles angles);

private:
    template <class Body>
    Outcome Event(Body body);
    Outcome Step(const std::optional<WindowTexts>& texts);
    Outcome Take(const Inputs& inputs);
    void Construction();
    void ChangeView();
    void SetAngleText(Field angle, const std::string& text);
    void SetAnglesUnguarded(int alfa, int beta);
    void DeriveUpperY();
    void Clear();
    std::string& TextOf(Field field) { return texts_[static_cast<int>(field)]; }

    Plotter& picture_;
    bool picturesOnlyHere_;
    int clientWidth_;
    int clientHeight_;
    std::array<std::string, kFieldCount> texts_;
    DrawingOptions options_;
    bool axes_ = false;
    bool parametersRead_ = false;
    ViewAngles angles_;
    std::optional<ShownView> drawn_;
    bool complete_ = false;
    PixelBox drawnBox_;
    bool redrawn_ = false;
    bool beep_ = false;
    bool anglesRead_ = false;
    std::string report_;
};

// The command line's face: what the windows show after `inputs` were given
// as a user gives them (loaded, then "Start").  The picture (of
// kPictureWidth x kPictureHeight) is left as the drawing or its error left
// it; returns the report, or an empty string.
std::string DrawAsTyped(Plotter& picture, const Inputs& inputs, const DrawingOptions& options);
// The same on a model of the front's own.
std::string StartAsTyped(PanelModel& model, const Inputs& inputs);

} // namespace core
