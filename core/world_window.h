#pragma once
// The upper y limit of the world window, derived from the other three limits
// and the aspect ratio of an area of pixels, so that x and y are drawn to
// the same scale.  The control panel derives it for its field from the view
// window's client area; the drawing derives it again from the image's size.
#include "runtime/extended.h"

namespace core {

// height * (x2 - x1) / width + y1, formed in extended precision and stored
// as a double; raises as that arithmetic does.
inline double UpperY(double x1, double x2, double y1, int width, int height)
{
    rt::Extended y2 = static_cast<rt::Extended>(height) * (static_cast<rt::Extended>(x2) - x1);
    y2 = rt::Div(y2, width) + y1;
    return rt::Store(y2);
}

} // namespace core
