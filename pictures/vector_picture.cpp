#include "pictures/vector_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "runtime/float_error.h"
#include "runtime/number_text.h"

void PolylineRecorder::Polyline(const PointArray& points, std::uint16_t count, std::uint8_t red,
                                std::uint8_t green, std::uint8_t blue, bool pen)
{
    // A count beyond the array stops at its last point, as the drawing does.
    const std::size_t n = std::min<std::size_t>(count, points.size());
    polylines_.push_back(
        {std::vector<Point3D>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n)),
         {red, green, blue},
         pen});
}

void PolylineRecorder::Decided(const core::DecidedSegment& segment) { decided_.push_back(segment); }

namespace {

// How far outside the picture a pen line is cut: a round cap of up to this
// radius around the cut then stays off the picture, while the coordinates
// stay small enough for any renderer's fixed-point arithmetic.
constexpr double kPenMargin = 8;

std::optional<std::pair<VectorPoint, VectorPoint>> Clip(VectorPoint a, VectorPoint b, double left, double top,
                                                        double right, double bottom)
{
    // Liang-Barsky: the parameter range of a + t (b - a) inside the box.
    const double ax = a.x;
    const double ay = a.y;
    const double dx = b.x - ax;
    const double dy = b.y - ay;
    double t0 = 0;
    double t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - left, right - ax, ay - top, bottom - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return std::nullopt;
    // An end inside the box stays exactly where the mapping put it.
    const VectorPoint from = t0 == 0 ? VectorPoint{ax, ay} : VectorPoint{ax + t0 * dx, ay + t0 * dy};
    const VectorPoint to = t1 == 1 ? b : VectorPoint{ax + t1 * dx, ay + t1 * dy};
    return std::make_pair(from, to);
}

// Appends the segment to the last run when it continues it, else starts a run.
void Extend(std::vector<std::vector<VectorPoint>>& runs, bool& open, VectorPoint from, VectorPoint to)
{
    if (!open || runs.back().back() != from) {
        runs.push_back({from});
        open = true;
    }
    runs.back().push_back(to);
}

// A pen line cut where its cap can no longer reach into the picture.
std::optional<std::pair<VectorPoint, VectorPoint>> ClipPen(const VectorPicture& picture, VectorPoint a,
                                                           VectorPoint b)
{
    return Clip(a, b, -kPenMargin, -kPenMargin, picture.width - 1 + kPenMargin,
                picture.height - 1 + kPenMargin);
}

// One curve of a hidden-line view: the path of its visible runs, then a
// dashed path for each hidden stretch of a segment, in the colour and width
// the view gives hidden stretches.
void AddDecidedCurve(VectorPicture& picture, const core::DecidedSegment* begin,
                     const core::DecidedSegment* end)
{
    VectorPath solid{begin->colour, begin->width, {}, std::nullopt};
    std::vector<VectorPath> dashed;
    bool open = false;
    std::vector<std::int64_t> counts;
    for (const core::DecidedSegment* s = begin; s != end; ++s) {
        const bool pen = s->width > 1;
        const double dx = static_cast<double>(s->b.x) - s->a.x;
        const double dy = static_cast<double>(s->b.y) - s->a.y;
        const std::int64_t steps = static_cast<std::int64_t>(std::max(std::fabs(dx), std::fabs(dy)));
        const auto at = [&](double t) {
            return steps == 0 ? VectorPoint{static_cast<double>(s->a.x), static_cast<double>(s->a.y)}
                              : VectorPoint{s->a.x + dx * t / steps, s->a.y + dy * t / steps};
        };
        // Steps not decided lie far outside the picture, where nothing shows.
        const auto decided = [&](std::int64_t t) {
            const std::int64_t k = t - s->first;
            return k >= 0 && k < static_cast<std::int64_t>(s->hidden.size());
        };
        const auto hidden = [&](std::int64_t t) {
            return decided(t) && s->hidden[static_cast<std::size_t>(t - s->first)];
        };
        counts.resize(s->hidden.size());
        core::DashCounts(s->hidden.data(), s->hidden.size(), s->first == 0 ? s->carried : -1, counts.data());
        const auto count = [&](std::int64_t t) { return counts[static_cast<std::size_t>(t - s->first)]; };
        // Step t's decision holds from t - 0.5 to t + 0.5: a one-pixel
        // line's pixel there, the pen's pixels whose nearest point rounds
        // to it (the pen's stop at the segment's ends).
        const auto from = [&](std::int64_t t) { return pen ? std::max(t - 0.5, 0.0) : t - 0.5; };
        const auto to = [&](std::int64_t t) {
            return pen ? std::min(t + 0.5, static_cast<double>(steps)) : t + 0.5;
        };
        for (std::int64_t t0 = 0; t0 <= steps;) {
            const bool h = hidden(t0);
            std::int64_t t1 = t0;
            while (t1 < steps && hidden(t1 + 1) == h)
                ++t1;
            if (!h) {
                // A one-pixel line's square caps cover its end pixels.
                const VectorPoint start = at(pen ? from(t0) : static_cast<double>(t0));
                const VectorPoint stop = at(pen ? to(t1) : static_cast<double>(t1));
                if (pen) {
                    const auto clipped = ClipPen(picture, start, stop);
                    if (clipped) {
                        Extend(solid.runs, open, clipped->first, clipped->second);
                    } else {
                        open = false;
                    }
                } else {
                    Extend(solid.runs, open, start, stop);
                }
            } else if (steps == 0) {
                // A segment of one pixel shows as a dot or not at all.
                open = false;
                if (s->dashed && core::InDashes(count(t0), s->dashes))
                    dashed.push_back({s->hiddenColour, s->hiddenWidth, {{at(0), at(0)}}, std::nullopt});
            } else {
                open = false;
                const double x0 = from(t0);
                const double x1 = to(t1);
                if (s->dashed && x1 > x0) {
                    const double unit = std::hypot(dx, dy) / static_cast<double>(steps);
                    const std::int64_t period = s->dashes.on + s->dashes.off;
                    // The raster's dash count at a point p steps along is
                    // the count of the step p rounds to: the pattern runs
                    // on from the stretch's first step at t0 - 0.5.
                    double offset =
                        (static_cast<double>(count(t0)) + x0 - (static_cast<double>(t0) - 0.5)) * unit;
                    VectorPoint start = at(x0);
                    VectorPoint stop = at(x1);
                    if (pen) {
                        const auto clipped = ClipPen(picture, start, stop);
                        if (!clipped) {
                            t0 = t1 + 1;
                            continue;
                        }
                        offset += std::hypot(clipped->first.x - start.x, clipped->first.y - start.y);
                        start = clipped->first;
                        stop = clipped->second;
                    }
                    offset = std::fmod(offset, static_cast<double>(period) * unit);
                    if (offset < 0)
                        offset += static_cast<double>(period) * unit;
                    dashed.push_back({s->hiddenColour,
                                      s->hiddenWidth,
                                      {{start, stop}},
                                      VectorDashes{s->dashes.on * unit, s->dashes.off * unit, offset}});
                }
            }
            t0 = t1 + 1;
        }
    }
    if (!solid.runs.empty())
        picture.paths.push_back(std::move(solid));
    for (VectorPath& path : dashed)
        picture.paths.push_back(std::move(path));
}

} // namespace

VectorPicture VectorPictureOf(core::Plotter& plotter, const PolylineRecorder& recorder)
{
    VectorPicture picture;
    picture.width = plotter.ImageWidth();
    picture.height = plotter.ImageHeight();
    const int penWidth = plotter.Bitmap().Canvas().Pen.Width;
    for (const PolylineRecorder::Recorded& line : recorder.Polylines()) {
        std::vector<PixelPoint> pixels;
        pixels.reserve(line.points.size());
        for (const Point3D& p : line.points) {
            Point2D q;
            plotter.Project(p, q);
            pixels.push_back({plotter.PixelX(q.x), plotter.PixelY(q.y)});
        }
        VectorPath path;
        path.colour = line.colour;
        path.width = line.pen ? std::max(penWidth, 1) : 1;
        bool open = false;
        for (std::size_t i = 0; i + 1 < pixels.size(); ++i) {
            const PixelPoint a = pixels[i];
            const PixelPoint b = pixels[i + 1];
            if (line.pen) {
                const auto clipped = ClipPen(picture, {static_cast<double>(a.x), static_cast<double>(a.y)},
                                             {static_cast<double>(b.x), static_cast<double>(b.y)});
                if (clipped)
                    Extend(path.runs, open, clipped->first, clipped->second);
                else
                    open = false;
                continue;
            }
            // The rasteriser drops a segment with an end outside the picture.
            const auto inside = [&picture](PixelPoint p) {
                return p.x >= 0 && p.x < picture.width && p.y >= 0 && p.y < picture.height;
            };
            if (inside(a) && inside(b))
                Extend(path.runs, open, {static_cast<double>(a.x), static_cast<double>(a.y)},
                       {static_cast<double>(b.x), static_cast<double>(b.y)});
            else
                open = false;
        }
        if (!path.runs.empty())
            picture.paths.push_back(std::move(path));
    }
    const std::vector<core::DecidedSegment>& decided = recorder.DecidedSegments();
    for (std::size_t i = 0; i < decided.size();) {
        std::size_t end = i;
        while (end < decided.size() && decided[end].curve == decided[i].curve)
            ++end;
        AddDecidedCurve(picture, decided.data() + i, decided.data() + end);
        i = end;
    }
    return picture;
}

std::optional<VectorPicture> RedrawnVectorPicture(const core::ShownView& view, int width, int height)
{
    core::OwnedPicture again(width, height);
    again.X1 = view.x1;
    again.X2 = view.x2;
    again.Y1 = view.y1;
    again.ClearImage(255, 255, 255);
    PolylineRecorder recorder;
    again.Observer = &recorder;
    // Only the drawing's own errors mean "not the whole drawing"; running
    // out of memory goes on to the caller's guard, which says so.
    try {
        core::DrawSurface(again, view.angles.alfa, view.angles.beta, view.options);
    } catch (const rt::FloatError&) {
        return std::nullopt;
    }
    again.Observer = nullptr;
    return VectorPictureOf(again, recorder);
}

namespace {

// A coordinate in the files: pixel centres are at half units.
std::string Number(double v)
{
    std::string s = rt::FixedText(v + 0.5, 3);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string HexColour(core::TRgb c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (const std::uint8_t channel : {c.red, c.green, c.blue}) {
        text += kDigits[channel >> 4];
        text += kDigits[channel & 15];
    }
    return text;
}

// A length along a path (dashes): no half-pixel shift.
std::string Length(double v)
{
    std::string s = rt::FixedText(v, 3);
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string Fraction(std::uint8_t channel) { return rt::FixedText(channel / 255.0, 4); }

bool Round(const VectorPath& path) { return path.width > 1; }

} // namespace

std::string SvgText(const VectorPicture& picture)
{
    const std::string w = rt::WholeText(picture.width);
    const std::string h = rt::WholeText(picture.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
                      "\">\n"
                      "<defs><clipPath id=\"picture\"><rect width=\"" +
                      w + "\" height=\"" + h +
                      "\"/></clipPath></defs>\n"
                      "<rect width=\"" +
                      w + "\" height=\"" + h +
                      "\" fill=\"#ffffff\"/>\n"
                      "<g clip-path=\"url(#picture)\" fill=\"none\">\n";
    for (const VectorPath& path : picture.paths) {
        std::string d;
        for (const auto& run : path.runs) {
            for (std::size_t i = 0; i < run.size(); ++i) {
                d += i == 0 ? 'M' : 'L';
                d += Number(run[i].x);
                d += ' ';
                d += Number(run[i].y);
            }
        }
        const char* cap = path.dashes ? "butt" : Round(path) ? "round" : "square";
        svg += "<path d=\"" + d + "\" stroke=\"" + HexColour(path.colour) + "\" stroke-width=\"" +
               rt::WholeText(path.width) + "\" stroke-linecap=\"" + cap + "\" stroke-linejoin=\"round\"";
        if (path.dashes)
            svg += " stroke-dasharray=\"" + Length(path.dashes->on) + " " + Length(path.dashes->off) +
                   "\" stroke-dashoffset=\"" + Length(path.dashes->offset) + "\"";
        svg += "/>\n";
    }
    svg += "</g>\n</svg>\n";
    return svg;
}

std::string PdfBytes(const VectorPicture& picture)
{
    const std::string w = rt::WholeText(picture.width);
    const std::string h = rt::WholeText(picture.height);
    // Page units are the picture's pixels, y flipped so that row 0 is on top.
    std::string content = "1 0 0 -1 0 " + h + " cm\n1 1 1 rg 0 0 " + w + " " + h + " re f\n0 0 " + w + " " +
                          h + " re W n\n1 j\n";
    bool dashing = false;
    for (const VectorPath& path : picture.paths) {
        content += Fraction(path.colour.red) + " " + Fraction(path.colour.green) + " " +
                   Fraction(path.colour.blue) + " RG " + rt::WholeText(path.width) + " w " +
                   (path.dashes   ? "0"
                    : Round(path) ? "1"
                                  : "2") +
                   " J";
        if (path.dashes)
            content += " [" + Length(path.dashes->on) + " " + Length(path.dashes->off) + "] " +
                       Length(path.dashes->offset) + " d";
        else if (dashing)
            content += " [] 0 d";
        dashing = path.dashes.has_value();
        content += "\n";
        for (const auto& run : path.runs) {
            content += Number(run.front().x) + " " + Number(run.front().y) + " m\n";
            for (std::size_t i = 1; i < run.size(); ++i)
                content += Number(run[i].x) + " " + Number(run[i].y) + " l\n";
        }
        content += "S\n";
    }

    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
            "] /Resources << >> /Contents 4 0 R >>",
        "<< /Length " + rt::WholeText(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        offsets.push_back(pdf.size());
        pdf += rt::WholeText(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + rt::WholeText(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string digits = rt::WholeText(static_cast<long long>(offset));
        pdf += std::string(10 - std::min<std::size_t>(digits.size(), 10), '0') + digits + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + rt::WholeText(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           rt::WholeText(xref) + "\n%%EOF\n";
    return pdf;
}
