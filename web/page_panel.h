#pragma once
// The control panel and the view window of the browser page, without a
// window system: the same handlers as the windows' panel, on the same core
// routines, with the field texts kept here so that the page only shows them.
// Every event returns normally; an arithmetic error (or running out of
// memory) leaves its report in Message(), as the windows' report box would
// show it, and the plotter as the error left it.
#include <array>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/inputs.h"
#include "core/plotter.h"

namespace web {

enum class Field { X1, X2, Y1, Alfa, Beta, UpperY };
inline constexpr int kFieldCount = 6;

inline constexpr char kOutOfMemory[] = "Out of memory.";

// A string for Reported: room for "Out of memory." without allocating
// (the short string of a 32-bit library holds fewer characters).
inline std::string ReportRoom()
{
    std::string room;
    room.reserve(64);
    return room;
}

// Runs body; an exception it throws leaves in report what the windows'
// report box would say, and false is returned.  The report keeps its
// memory (assigned, never replaced), so that a report made with
// ReportRoom can always say that memory ran out.
template <class Body>
bool Reported(std::string& report, Body body)
{
    report.clear();
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        report.assign(kOutOfMemory);
    } catch (const std::exception& e) {
        try {
            report.assign(e.what());
            report += '.';
        } catch (const std::bad_alloc&) {
            report.assign(kOutOfMemory);
        }
    } catch (...) {
        report.assign("Unknown error.");
    }
    return false;
}

class PagePanel {
public:
    PagePanel();

    // The text a field shows.
    const std::string& Text(Field field) const;

    // Typing into an x or y field changes its text alone; typing into an
    // angle's field redraws at once when the text changed (the spin edit's
    // change event).  The upper y field cannot be typed into.
    void Type(Field field, const std::string& text);
    // Leaving an x or y field derives the upper y.
    void LeaveField();
    // Leaving an angle's field brings a whole number into 1..89.
    void LeaveAngle(Field angle);
    // The arrows and the Up and Down keys.
    void StepAngle(Field angle, int direction);
    // "Start".
    void Start();
    // The view's "Visibility" choice: once the inputs have been read, a
    // change redraws at the angles last drawn, as the windows do.
    void SetVisibility(core::Visibility visibility);
    core::Visibility Visibility() const { return options_.visibility; }
    // A drag in the view by (dx, dy) pixels: one degree a pixel, both angles
    // set, then one redraw.
    void Turn(int dx, int dy);
    // Both angles' texts set to these values (those that differ), then one
    // redraw: what the drag does.
    void SetAngles(int alfa, int beta);

    // The report of the last event, or empty.
    const std::string& Message() const { return message_; }
    // Whether the last event was a drawing command ("Start", a change of
    // an angle), whether or not an error ended it.
    bool Redrawn() const { return redrawn_; }

    // The picture as red, green, blue, alpha bytes, rows from the top, for a
    // canvas; with the axes figure over it when asked.
    const std::vector<std::uint8_t>& Rgba(bool axes);
    // The pixels the last Rgba changed lie in this box (empty when none did).
    PixelBox Changed() const { return changed_; }
    // The picture shown as SVG, with the axes figure's paths when asked, or
    // nullopt when it is not the whole drawing of the inputs (a field
    // changed without "Start", a drawing an error cut short).
    std::optional<std::string> Svg(bool axes) const;

    const core::Plotter& Plotter() const { return picture_; }

private:
    // An event's body, with its report caught.
    template <class Body>
    void Guard(Body body);
    core::Inputs Texts() const;
    void Construction();
    void ChangeView();
    void SetAngleText(Field angle, const std::string& text);
    void SetAnglesUnguarded(int alfa, int beta);
    void Draw(double alfa, double beta);
    void ClearPicture();

    core::OwnedPicture picture_;
    core::DrawingOptions options_;
    std::array<std::string, kFieldCount> texts_;
    bool parametersRead_ = false;
    struct DrawnView {
        double x1, x2, y1, y2;
        core::ViewAngles angles;
        bool complete;
    };
    std::optional<DrawnView> drawn_;
    std::string message_ = ReportRoom();
    bool redrawn_ = false;
    // Outside drawnBox_ the picture is white, and outside shownBox_ so is
    // rgba_: a redraw clears and converts only those boxes.
    PixelBox drawnBox_;
    std::vector<std::uint8_t> rgba_;
    PixelBox shownBox_;
    bool axesShown_ = false;
    PixelBox changed_;
};

} // namespace web
