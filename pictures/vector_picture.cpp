#include "pictures/vector_picture.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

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

namespace {

// How far outside the picture a pen line is cut: a round cap of up to this
// radius around the cut then stays off the picture, while the coordinates
// stay small enough for any renderer's fixed-point arithmetic.
constexpr double kPenMargin = 8;

std::optional<std::pair<VectorPoint, VectorPoint>> Clip(PixelPoint a, PixelPoint b, double left, double top,
                                                        double right, double bottom)
{
    // Liang-Barsky: the parameter range of a + t (b - a) inside the box.
    const double ax = a.x;
    const double ay = a.y;
    const double dx = static_cast<double>(b.x) - ax;
    const double dy = static_cast<double>(b.y) - ay;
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
    const VectorPoint to = t1 == 1 ? VectorPoint{static_cast<double>(b.x), static_cast<double>(b.y)}
                                   : VectorPoint{ax + t1 * dx, ay + t1 * dy};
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
                const auto clipped = Clip(a, b, -kPenMargin, -kPenMargin, picture.width - 1 + kPenMargin,
                                          picture.height - 1 + kPenMargin);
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
    return picture;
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
            d += "M" + Number(run.front().x) + " " + Number(run.front().y);
            for (std::size_t i = 1; i < run.size(); ++i)
                d += "L" + Number(run[i].x) + " " + Number(run[i].y);
        }
        svg += "<path d=\"" + d + "\" stroke=\"" + HexColour(path.colour) + "\" stroke-width=\"" +
               rt::WholeText(path.width) + "\" stroke-linecap=\"" + (Round(path) ? "round" : "square") +
               "\" stroke-linejoin=\"round\"/>\n";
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
    for (const VectorPath& path : picture.paths) {
        content += Fraction(path.colour.red) + " " + Fraction(path.colour.green) + " " +
                   Fraction(path.colour.blue) + " RG " + rt::WholeText(path.width) + " w " +
                   (Round(path) ? "1" : "2") + " J\n";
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
