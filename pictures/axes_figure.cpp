#include "pictures/axes_figure.h"

#include <algorithm>
#include <cmath>

#include "runtime/number_text.h"

namespace {

// Long enough to reach past the surface, which lies within half a unit of
// the origin along each axis.
constexpr double kAxisLength = 0.8;
// How far beyond an axis's end its label starts, and how far from the
// origin the angles stand, in pixels.
constexpr double kLabelGap = 10;
constexpr double kAngleDistance = 55;
// An arrowhead's length along the axis and half its width, in pixels.
constexpr double kHeadLength = 8;
constexpr double kHeadWidth = 4;

double Length(const Point2D& v) { return std::hypot(v.x, v.y); }

double Degrees(const Point2D& a, const Point2D& b)
{
    const double la = Length(a);
    const double lb = Length(b);
    if (!(la > 0) || !(lb > 0))
        return NAN;
    const double c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 180 / M_PI;
}

} // namespace

std::string TwoDecimals(double value)
{
    if (!std::isfinite(value))
        return "-";
    return rt::FixedText(value, 2);
}

AxesFigure AxesFigureOf(const core::Plotter& plotter)
{
    AxesFigure figure;
    if (plotter.ScaleX == 0 || plotter.ScaleY == 0)
        return figure;
    const auto pixel = [&plotter](double x, double y) {
        return AxesPoint{plotter.ScaleX * x + plotter.OffsetX + 0.5,
                         plotter.OffsetY - plotter.ScaleY * y + 0.5};
    };
    const Point2D axes[3] = {plotter.AxisX, plotter.AxisY, plotter.AxisZ};
    figure.origin = pixel(0, 0);
    for (int k = 0; k < 3; ++k) {
        figure.ends[k] = pixel(kAxisLength * axes[k].x, kAxisLength * axes[k].y);
        figure.ratios[k] = Length(axes[k]);
    }
    figure.angles = {Degrees(axes[0], axes[1]), Degrees(axes[1], axes[2]), Degrees(axes[2], axes[0])};

    const auto finite = [](AxesPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    figure.valid =
        finite(figure.origin) && finite(figure.ends[0]) && finite(figure.ends[1]) && finite(figure.ends[2]);
    if (!figure.valid)
        return figure;

    const char* const names[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        const AxesPoint end = figure.ends[k];
        const double length = std::hypot(end.x - figure.origin.x, end.y - figure.origin.y);
        // The direction of the image, and the normal to it.
        const double ux = length > 0 ? (end.x - figure.origin.x) / length : 0;
        const double uy = length > 0 ? (end.y - figure.origin.y) / length : 0;
        for (const int side : {0, 1}) {
            const double n = side == 0 ? kHeadWidth : -kHeadWidth;
            figure.heads[k][side] = {end.x - kHeadLength * ux - n * uy, end.y - kHeadLength * uy + n * ux};
        }
        const AxesPoint at =
            length > 0 ? AxesPoint{end.x + kLabelGap * ux - 4, end.y + kLabelGap * uy + 4} : end;
        figure.labels[k] = {at, std::string(names[k]) + " " + TwoDecimals(figure.ratios[k]), false};
    }
    const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const char* const pairNames[3] = {"xy", "yz", "zx"};
    for (int k = 0; k < 3; ++k) {
        double bx = (figure.ends[pairs[k][0]].x + figure.ends[pairs[k][1]].x) / 2 - figure.origin.x;
        double by = (figure.ends[pairs[k][0]].y + figure.ends[pairs[k][1]].y) / 2 - figure.origin.y;
        const double length = std::hypot(bx, by);
        if (length > 0) {
            bx *= kAngleDistance / length;
            by *= kAngleDistance / length;
        }
        figure.labels[3 + k] = {{figure.origin.x + bx, figure.origin.y + by + 4},
                                std::string(pairNames[k]) + " " + TwoDecimals(figure.angles[k]) + "\xb0",
                                true};
    }
    return figure;
}
