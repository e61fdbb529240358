#include "pictures/axes_figure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/number_text.h"

namespace {

// Long enough to reach past the surface, which lies within half a unit of
// the origin along each axis.
constexpr double kAxisLength = 0.8;
// How far from the origin the angles stand, in pixels.
constexpr double kAngleDistance = 55;
// An arrowhead's length along the axis and half its width, in pixels.
constexpr double kHeadLength = 8;
constexpr double kHeadWidth = 4;
// Labels keep this far from the picture's edge (its last column and row
// are hidden in the window) and from each other.
constexpr int kEdge = 2;
constexpr int kLabelSpacing = 1;
// How far the pen's two-pixel line reaches from its centre line, with room.
constexpr double kStrokeReach = 1.5;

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

// The pixel the pen puts a figure point at, as a centre: far-away points are
// brought within the range the pen clips safely.
double PenCentre(double v)
{
    if (!(v > -1e6))
        return -1e6 + 0.5;
    return std::floor(std::min(v, 1e6)) + 0.5;
}

int TextWidth(const std::string& text)
{
    return text.empty() ? 0 : static_cast<int>(text.size()) * kAxesGlyphAdvance - 1;
}

bool Overlap(const PixelBox& a, const PixelBox& b, int spacing)
{
    return a.left < b.right + spacing && b.left < a.right + spacing && a.top < b.bottom + spacing &&
           b.top < a.bottom + spacing;
}

// The part of the segment a-b inside the rectangle, as parameters t0 <= t1
// along it; none when it misses (Liang and Barsky's clipping).
bool Clip(const AxesPoint& a, const AxesPoint& b, double left, double top, double right, double bottom,
          double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Places labels one after the other where they meet nothing placed before.
class Layout {
public:
    Layout(int width, int height, std::vector<std::array<AxesPoint, 2>> strokes)
        : width_(width), height_(height), strokes_(std::move(strokes))
    {
    }

    // What a halo at `box` would meet: the picture's edge, a stroke, a label.
    int Conflicts(const PixelBox& box) const
    {
        int n = 0;
        if (box.left < kEdge || box.top < kEdge || box.right > width_ - kEdge || box.bottom > height_ - kEdge)
            n += 100;
        for (const auto& s : strokes_)
            n += StrokeMeets(s[0], s[1], box) ? 1 : 0;
        for (const PixelBox& placed : placed_)
            n += Overlap(box, placed, kLabelSpacing) ? 1 : 0;
        return n;
    }

    // A box of the given size moved, as little as it takes, inside the picture.
    PixelBox Inside(double centreX, double centreY, int w, int h) const
    {
        // A box wider than the picture keeps its left edge in it.
        const double edge = kEdge;
        const double left = std::clamp(centreX - w / 2.0, edge, std::max(edge, double(width_ - kEdge - w)));
        const double top = std::clamp(centreY - h / 2.0, edge, std::max(edge, double(height_ - kEdge - h)));
        const int l = static_cast<int>(std::lround(std::isfinite(left) ? left : kEdge));
        const int t = static_cast<int>(std::lround(std::isfinite(top) ? top : kEdge));
        return {l, t, l + w, t + h};
    }

    // The place nearest to the wished centre among those around `anchor`
    // that meet the fewest things.
    PixelBox Place(AxesPoint anchor, AxesPoint wished, int w, int h)
    {
        PixelBox best = Inside(wished.x, wished.y, w, h);
        double bestCost = Cost(best, wished);
        constexpr int kDirections = 32;
        for (const double gap : {2.0, 5.0, 9.0, 14.0, 20.0, 28.0, 38.0, 50.0, 65.0, 85.0, 110.0}) {
            for (int d = 0; d < kDirections; ++d) {
                const double a = 2 * M_PI * d / kDirections;
                const double ux = std::cos(a);
                const double uy = std::sin(a);
                // The box's edge, not its centre, lies `gap` from the anchor.
                const double reach = gap + std::abs(ux) * w / 2.0 + std::abs(uy) * h / 2.0;
                const PixelBox box = Inside(anchor.x + reach * ux, anchor.y + reach * uy, w, h);
                const double cost = Cost(box, wished);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = box;
                }
            }
        }
        placed_.push_back(best);
        return best;
    }

    void Keep(const PixelBox& box) { placed_.push_back(box); }

private:
    double Cost(const PixelBox& box, AxesPoint wished) const
    {
        const double cx = (box.left + box.right) / 2.0 - wished.x;
        const double cy = (box.top + box.bottom) / 2.0 - wished.y;
        return 1e6 * Conflicts(box) + std::hypot(cx, cy);
    }

    int width_;
    int height_;
    std::vector<std::array<AxesPoint, 2>> strokes_;
    std::vector<PixelBox> placed_;
};

AxesLabel LabelIn(const PixelBox& halo, std::string text)
{
    return {halo.left + kAxesHaloPad, halo.top + kAxesHaloPad, std::move(text)};
}

// Where an axis image's label belongs: at its end, or, where the image
// leaves the picture, at the last point of it that is shown.
AxesPoint VisibleEnd(const AxesPoint& origin, const AxesPoint& end, int width, int height)
{
    double t0 = 0;
    double t1 = 1;
    if (Clip(origin, end, kEdge, kEdge, width - kEdge, height - kEdge, t0, t1))
        return {origin.x + t1 * (end.x - origin.x), origin.y + t1 * (end.y - origin.y)};
    return {std::clamp(end.x, 0.0, double(width)), std::clamp(end.y, 0.0, double(height))};
}

std::string AngleText(double degrees)
{
    const double whole = std::round(degrees);
    if (whole == degrees && std::abs(whole) < 1e15)
        return rt::WholeText(static_cast<long long>(whole)) + "\xb0";
    return WindowText(degrees) + "\xb0";
}

} // namespace

PixelBox HaloOf(const AxesLabel& label)
{
    return {label.left - kAxesHaloPad, label.top - kAxesHaloPad,
            label.left + TextWidth(label.text) + kAxesHaloPad, label.top + kAxesGlyphHeight + kAxesHaloPad};
}

bool StrokeMeets(const AxesPoint& a, const AxesPoint& b, const PixelBox& box)
{
    double t0 = 0;
    double t1 = 1;
    return Clip(a, b, box.left - kStrokeReach, box.top - kStrokeReach, box.right + kStrokeReach,
                box.bottom + kStrokeReach, t0, t1);
}

std::string TwoDecimals(double value)
{
    if (!std::isfinite(value))
        return "-";
    return rt::FixedText(value, 2);
}

std::string WindowText(double value)
{
    if (!std::isfinite(value))
        return "-";
    const auto powerOfTen = [value] {
        const int exponent = static_cast<int>(std::floor(std::log10(std::abs(value))));
        return rt::FixedText(value / std::pow(10.0, exponent), 2) + (exponent < 0 ? "e-" : "e+") +
               rt::WholeText(std::abs(exponent));
    };
    if (std::abs(value) >= 1e9)
        return powerOfTen();
    for (int decimals = 0; decimals <= 6; ++decimals) {
        const std::string text = rt::FixedText(value, decimals);
        if (rt::EditNumber(text) == value)
            return text;
    }
    // Two decimals would say little of a small number.
    if (std::abs(value) < 0.01)
        return powerOfTen();
    return rt::FixedText(value, 2);
}

std::vector<std::array<AxesPoint, 2>> AxesStrokes(const AxesFigure& figure)
{
    std::vector<std::array<AxesPoint, 2>> strokes;
    if (!figure.valid)
        return strokes;
    const auto pen = [](const AxesPoint& p) { return AxesPoint{PenCentre(p.x), PenCentre(p.y)}; };
    for (int k = 0; k < 3; ++k) {
        strokes.push_back({pen(figure.origin), pen(figure.ends[k])});
        for (const AxesPoint& head : figure.heads[k])
            strokes.push_back({pen(figure.ends[k]), pen(head)});
    }
    return strokes;
}

AxesFigure AxesFigureOf(const core::Plotter& plotter, const std::optional<core::ShownView>& view)
{
    AxesFigure figure;
    if (plotter.ScaleX == 0 || plotter.ScaleY == 0)
        return figure;
    figure.width = plotter.ImageWidth();
    figure.height = plotter.ImageHeight();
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
    figure.valid = finite(figure.origin) && finite(figure.ends[0]) && finite(figure.ends[1]) &&
                   finite(figure.ends[2]) && figure.width > 0 && figure.height > 0;
    if (!figure.valid)
        return figure;

    std::array<AxesPoint, 3> direction{};
    for (int k = 0; k < 3; ++k) {
        const AxesPoint end = figure.ends[k];
        const double length = std::hypot(end.x - figure.origin.x, end.y - figure.origin.y);
        const double ux = length > 0 ? (end.x - figure.origin.x) / length : 0;
        const double uy = length > 0 ? (end.y - figure.origin.y) / length : 0;
        direction[k] = {ux, uy};
        for (const int side : {0, 1}) {
            const double n = side == 0 ? kHeadWidth : -kHeadWidth;
            figure.heads[k][side] = {end.x - kHeadLength * ux - n * uy, end.y - kHeadLength * uy + n * ux};
        }
    }

    Layout layout(figure.width, figure.height, AxesStrokes(figure));
    constexpr int kHaloHeight = kAxesGlyphHeight + 2 * kAxesHaloPad;
    const auto haloWidth = [](const std::string& text) { return TextWidth(text) + 2 * kAxesHaloPad; };

    // The view first, in the corner where it meets the fewest strokes: it
    // is the largest label, and a corner keeps it off the surface's middle.
    std::vector<AxesLabel> viewLines;
    if (view) {
        const std::string lines[2] = {"alfa " + AngleText(view->angles.alfa) + "  beta " +
                                          AngleText(view->angles.beta),
                                      "x " + WindowText(view->x1) + " .. " + WindowText(view->x2) + "  y " +
                                          WindowText(view->y1) + " .. " + WindowText(view->y2)};
        const int w = std::max(haloWidth(lines[0]), haloWidth(lines[1]));
        // Two halos, one on the other.
        const int h = 2 * kHaloHeight;
        int fewest = std::numeric_limits<int>::max();
        PixelBox block;
        // Bottom left first, then the other corners.
        for (const auto& [fx, fy] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{0, 0}, std::pair{1, 0}}) {
            const PixelBox box = layout.Inside(fx ? figure.width : 0, fy ? figure.height : 0, w, h);
            const int n = layout.Conflicts(box);
            if (n < fewest) {
                fewest = n;
                block = box;
            }
        }
        layout.Keep(block);
        viewLines.push_back(LabelIn(block, lines[0]));
        viewLines.push_back({block.left + kAxesHaloPad, block.top + kHaloHeight + kAxesHaloPad, lines[1]});
    }

    const char* const names[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        const std::string text = std::string(names[k]) + " " + TwoDecimals(figure.ratios[k]);
        const AxesPoint anchor = VisibleEnd(figure.origin, figure.ends[k], figure.width, figure.height);
        const int w = haloWidth(text);
        // Beyond the end along the axis; an axis seen end on, above its origin.
        const AxesPoint u = direction[k].x == 0 && direction[k].y == 0 ? AxesPoint{0, -1} : direction[k];
        const double reach = 6 + std::abs(u.x) * w / 2.0 + std::abs(u.y) * kHaloHeight / 2.0;
        const AxesPoint wished{anchor.x + reach * u.x, anchor.y + reach * u.y};
        figure.labels.push_back(LabelIn(layout.Place(anchor, wished, w, kHaloHeight), text));
    }
    const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const char* const pairNames[3] = {"xy", "yz", "zx"};
    for (int k = 0; k < 3; ++k) {
        const std::string text = std::string(pairNames[k]) + " " + TwoDecimals(figure.angles[k]) + "\xb0";
        double bx = direction[pairs[k][0]].x + direction[pairs[k][1]].x;
        double by = direction[pairs[k][0]].y + direction[pairs[k][1]].y;
        const double length = std::hypot(bx, by);
        if (length > 0) {
            bx *= kAngleDistance / length;
            by *= kAngleDistance / length;
        }
        const AxesPoint wished{std::clamp(figure.origin.x + bx, 0.0, double(figure.width)),
                               std::clamp(figure.origin.y + by, 0.0, double(figure.height))};
        figure.labels.push_back(LabelIn(layout.Place(wished, wished, haloWidth(text), kHaloHeight), text));
    }
    figure.labels.insert(figure.labels.end(), viewLines.begin(), viewLines.end());
    return figure;
}
