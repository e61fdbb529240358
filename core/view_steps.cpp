#include "view_steps.h"

#include <cmath>
#include <cstdlib>

#include "runtime/number_text.h"

namespace core {

namespace {

std::optional<WindowTexts> TextsOf(double x1, double x2, double y1)
{
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1))
        return std::nullopt;
    return WindowTexts{rt::ShortestText(x1), rt::ShortestText(x2), rt::ShortestText(y1)};
}

} // namespace

std::optional<WindowTexts> Zoomed(const ShownView& window, int notches, double column, double row, int width,
                                  int height)
{
    // The world point at the pixel: x grows to the right from x1, y down
    // from y2, as the mapping places them.
    const double x = window.x1 + column * ((window.x2 - window.x1) / width);
    const double y = window.y2 - row * ((window.y2 - window.y1) / height);
    // In and out by the same power of the factor (exact for small powers),
    // so that a notch out undoes a notch in but for rounding.
    const double power = std::pow(kZoomFactor, std::fabs(static_cast<double>(notches)));
    auto scaled = [&](double distance) { return notches >= 0 ? distance / power : distance * power; };
    return TextsOf(x - scaled(x - window.x1), x + scaled(window.x2 - x), y - scaled(y - window.y1));
}

std::optional<WindowTexts> Panned(const ShownView& window, double dx, double dy, int width, int height)
{
    const double shiftX = dx * ((window.x2 - window.x1) / width);
    const double shiftY = dy * ((window.y2 - window.y1) / height);
    return TextsOf(window.x1 - shiftX, window.x2 - shiftX, window.y1 + shiftY);
}

} // namespace core
