// The page's entry points: plain C functions over one panel, called from the
// page's script.  Texts cross as NUL-terminated UTF-8; a returned text stays
// valid until the next call.  No exception leaves them: the panel's events
// keep their report in pv_message, and pv_type, pv_rgba and pv_svg theirs in
// pv_failure.
#include <emscripten/emscripten.h>

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "pictures/shown_picture.h"
#include "web/page_panel.h"

namespace {

web::PagePanel& Panel()
{
    static web::PagePanel panel;
    return panel;
}

web::Field FieldOf(int field)
{
    return field >= 0 && field < web::kFieldCount ? static_cast<web::Field>(field) : web::Field::UpperY;
}

std::string returned;
std::string failure = web::ReportRoom();

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pv_text(int field) { return Panel().Text(FieldOf(field)).c_str(); }
EMSCRIPTEN_KEEPALIVE void pv_type(int field, const char* text)
{
    // The text's copy may fail too: reported as the event's.
    std::string typed;
    if (web::Reported(failure, [&] { typed = text; }))
        Panel().Type(FieldOf(field), typed);
}
EMSCRIPTEN_KEEPALIVE void pv_leave_field() { Panel().LeaveField(); }
EMSCRIPTEN_KEEPALIVE void pv_leave_angle(int field) { Panel().LeaveAngle(FieldOf(field)); }
EMSCRIPTEN_KEEPALIVE void pv_step_angle(int field, int direction)
{
    Panel().StepAngle(FieldOf(field), direction);
}
EMSCRIPTEN_KEEPALIVE void pv_start() { Panel().Start(); }
EMSCRIPTEN_KEEPALIVE void pv_turn(int dx, int dy) { Panel().Turn(dx, dy); }
EMSCRIPTEN_KEEPALIVE void pv_set_angles(int alfa, int beta) { Panel().SetAngles(alfa, beta); }
// The view's steps; a refused one leaves pv_refused() 1.
EMSCRIPTEN_KEEPALIVE void pv_zoom(int notches, double column, double row)
{
    Panel().Zoom(notches, column, row);
}
EMSCRIPTEN_KEEPALIVE void pv_pan(int dx, int dy) { Panel().Pan(dx, dy); }
EMSCRIPTEN_KEEPALIVE void pv_reset_view() { Panel().ResetView(); }
EMSCRIPTEN_KEEPALIVE int pv_refused() { return Panel().Refused() ? 1 : 0; }
// The number of one of core::kVisibilityNames; anything else is the first.
EMSCRIPTEN_KEEPALIVE void pv_set_visibility(int visibility)
{
    const bool named = visibility >= 0 && visibility < int(std::size(core::kVisibilityNames));
    Panel().SetVisibility(core::kVisibilityNames[named ? visibility : 0].visibility);
}
EMSCRIPTEN_KEEPALIVE const char* pv_message() { return Panel().Message().c_str(); }
// What the page says when memory runs out before the panel could say it.
EMSCRIPTEN_KEEPALIVE const char* pv_out_of_memory() { return core::kOutOfMemoryReport; }
EMSCRIPTEN_KEEPALIVE int pv_redrawn() { return Panel().Redrawn() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int pv_width() { return core::kPictureWidth; }
EMSCRIPTEN_KEEPALIVE int pv_height() { return core::kPictureHeight; }

// The report of the last pv_type, pv_rgba or pv_svg, empty when it
// ended well.
EMSCRIPTEN_KEEPALIVE const char* pv_failure() { return failure.c_str(); }

// The picture as RGBA bytes, with the axes figure over it when asked; null
// when it could not be made (the reason in pv_failure).
EMSCRIPTEN_KEEPALIVE const unsigned char* pv_rgba(int axes)
{
    const unsigned char* bytes = nullptr;
    web::Reported(failure, [&] { bytes = Panel().Rgba(axes != 0).data(); });
    return bytes;
}

// The box of pixels the last pv_rgba changed, as left, top, right, bottom
// (right and bottom excluded); its memory stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const int* pv_changed()
{
    static int box[4];
    const PixelBox changed = Panel().Changed();
    box[0] = changed.left;
    box[1] = changed.top;
    box[2] = changed.right;
    box[3] = changed.bottom;
    return box;
}

// The SVG of the picture shown, with the axes figure when asked; null when
// it could not be made or is not the whole drawing of the inputs (the
// reason in pv_failure).
EMSCRIPTEN_KEEPALIVE const char* pv_svg(int axes)
{
    const char* text = nullptr;
    web::Reported(failure, [&] {
        // The last SVG's memory first: it may be what this one needs.
        std::string().swap(returned);
        std::optional<std::string> svg = Panel().Svg(axes != 0);
        if (!svg)
            throw std::runtime_error(NotWholeDrawing("palvoran.svg"));
        returned = std::move(*svg);
        text = returned.c_str();
    });
    return text;
}
}
