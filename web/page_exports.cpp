// The page's entry points: plain C functions over one panel, called from the
// page's script.  Texts cross as NUL-terminated UTF-8; a returned text stays
// valid until the next call.
#include <emscripten/emscripten.h>

#include <string>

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

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* pv_text(int field) { return Panel().Text(FieldOf(field)).c_str(); }
EMSCRIPTEN_KEEPALIVE void pv_type(int field, const char* text) { Panel().Type(FieldOf(field), text); }
EMSCRIPTEN_KEEPALIVE void pv_leave_field() { Panel().LeaveField(); }
EMSCRIPTEN_KEEPALIVE void pv_leave_angle(int field) { Panel().LeaveAngle(FieldOf(field)); }
EMSCRIPTEN_KEEPALIVE void pv_step_angle(int field, int direction)
{
    Panel().StepAngle(FieldOf(field), direction);
}
EMSCRIPTEN_KEEPALIVE void pv_start() { Panel().Start(); }
EMSCRIPTEN_KEEPALIVE void pv_turn(int dx, int dy) { Panel().Turn(dx, dy); }
EMSCRIPTEN_KEEPALIVE void pv_set_angles(int alfa, int beta) { Panel().SetAngles(alfa, beta); }
EMSCRIPTEN_KEEPALIVE const char* pv_message() { return Panel().Message().c_str(); }
EMSCRIPTEN_KEEPALIVE int pv_redrawn() { return Panel().Redrawn() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int pv_width() { return core::kPictureWidth; }
EMSCRIPTEN_KEEPALIVE int pv_height() { return core::kPictureHeight; }

// The picture as RGBA bytes, with the axes figure over it when asked; null
// when there was no memory for it.
EMSCRIPTEN_KEEPALIVE const unsigned char* pv_rgba(int axes)
{
    try {
        return Panel().Rgba(axes != 0).data();
    } catch (...) {
        return nullptr;
    }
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

// The SVG of the picture shown, or null when it is not the whole drawing of
// the inputs.
EMSCRIPTEN_KEEPALIVE const char* pv_svg()
{
    try {
        const auto svg = Panel().Svg();
        if (!svg)
            return nullptr;
        returned = *svg;
        return returned.c_str();
    } catch (...) {
        return nullptr;
    }
}
}
