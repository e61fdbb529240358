#pragma once
// The page's panel: the panel model on a picture of its own, with the
// picture converted for the page's canvas.  Every event returns normally:
// its report (an arithmetic error's, or that memory ran out) stays in
// Message(), as the windows' report box would show it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/panel_model.h"
#include "core/plotter.h"

namespace web {

using core::Field;
using core::kFieldCount;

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
        report.assign(core::kOutOfMemoryReport);
    } catch (const std::exception& e) {
        try {
            core::AssignReportOf(report, e);
        } catch (const std::bad_alloc&) {
            report.assign(core::kOutOfMemoryReport);
        }
    } catch (...) {
        report.assign(core::kUnknownErrorReport);
    }
    return false;
}

class PagePanel {
public:
    PagePanel();

    const std::string& Text(Field field) const { return model_.Text(field); }
    const core::PanelModel& Model() const { return model_; }

    // The model's events.
    void Type(Field field, const std::string& text);
    void LeaveField();
    void LeaveAngle(Field angle);
    void StepAngle(Field angle, int direction);
    void Start();
    void SetVisibility(core::Visibility visibility);
    core::Visibility Visibility() const { return model_.Options().visibility; }
    void Turn(int dx, int dy);
    void SetAngles(int alfa, int beta);
    void Zoom(int notches, double column, double row);
    void Pan(int dx, int dy);
    void ResetView();

    // The report of the last event, or empty.
    const std::string& Message() const { return message_; }
    // Whether the last event was a drawing command, whether or not an error
    // ended it.
    bool Redrawn() const { return redrawn_; }
    // Whether the last event was a step of the view that was refused.
    bool Refused() const { return refused_; }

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
    template <class Event>
    void Handle(Event event);

    core::OwnedPicture picture_;
    core::PanelModel model_;
    std::string message_ = ReportRoom();
    bool redrawn_ = false;
    bool refused_ = false;
    // Outside shownBox_ rgba_ is white: a redraw converts only the part of
    // the picture that can have changed.
    std::vector<std::uint8_t> rgba_;
    PixelBox shownBox_;
    bool axesShown_ = false;
    PixelBox changed_;
};

} // namespace web
