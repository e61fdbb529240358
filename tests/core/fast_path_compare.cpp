// The fast drawing path against the exact one, redraw for redraw: every
// bitmap byte, every plotter field, the globals of the surface, the pen,
// and the error's kind and text must be the same.
//
// Each case starts both pictures from the same state (the state the exact
// path left after the previous case, the bitmap cleared to white), runs
// DrawSurface the exact way on one and the fast way on the other, and
// compares.  Cases: every whole-degree pair Alfa 1..359 x Beta 1..89 in four
// windows; the angles 0, 90, 91, 180, 270, 271, 360, 400, -30 with Beta
// -10..200; windows whose pixels leave the 32-bit range, whose upper edge
// overflows, with equal x limits, or so narrow that the rounding bound
// settles nothing; and some pairs with other corners.
//
//   fast_path_compare [--shard K --shards N] [--damage WHAT] [--force-fast]
//                     [--case WINDOW ALFA BETA]
//
// --shard/--shards take every N-th case from the K-th; --case only the
// cases of that window (by name) and angles.  --damage changes
// the fast result of the first case that draws a picture (a pixel, a field,
// a global, the pen) or of the first that raises (the error text): the run
// must then fail, which shows that the comparison notices it.
//
// In a build whose double arithmetic the fast path's bound does not cover
// (FastPathCertified), the fast path must draw nothing, and so every case
// must be the exact picture.  --force-fast lets it draw there all the same,
// to show what it would get wrong.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/fast_surface.h"
#include "core/probes.h"
#include "core/plotter.h"
#include "core/surface.h"
#include "runtime/float_error.h"

namespace {

struct Window {
    const char* name;
    double x1, x2, y1;
};

struct Case {
    const Window* window;
    double alfa;
    double beta;
    bool otherCorners;
};

// Everything a redraw can change, besides the bitmap.
struct State {
    double fields[18];
    Point3D edges[4];
    Point3D corners[4];
    PointArray curve;
    core::TColor penColor;
    int penWidth;
    int penX, penY;
};

State Capture(core::Plotter& d)
{
    State s{};
    const double f[18] = {d.ScaleX,  d.ScaleY,  d.OffsetX, d.OffsetY, d.AxisX.x, d.AxisX.y,
                          d.AxisY.x, d.AxisY.y, d.AxisZ.x, d.AxisZ.y, d.X1,      d.X2,
                          d.Y1,      d.Y2,      d.U,       d.DU,      d.V,       d.DV};
    std::memcpy(s.fields, f, sizeof f);
    s.edges[0] = EdgeU0;
    s.edges[1] = EdgeU1;
    s.edges[2] = EdgeV0;
    s.edges[3] = EdgeV1;
    s.corners[0] = P00;
    s.corners[1] = P10;
    s.corners[2] = P11;
    s.corners[3] = P01;
    s.curve = CurvePoints;
    core::TCanvas& canvas = d.Bitmap().Canvas();
    s.penColor = canvas.Pen.Color;
    s.penWidth = canvas.Pen.Width;
    s.penX = canvas.PenX();
    s.penY = canvas.PenY();
    return s;
}

void Restore(core::Plotter& d, const State& s)
{
    double* f[18] = {&d.ScaleX,  &d.ScaleY,  &d.OffsetX, &d.OffsetY, &d.AxisX.x, &d.AxisX.y,
                     &d.AxisY.x, &d.AxisY.y, &d.AxisZ.x, &d.AxisZ.y, &d.X1,      &d.X2,
                     &d.Y1,      &d.Y2,      &d.U,       &d.DU,      &d.V,       &d.DV};
    for (int i = 0; i < 18; ++i)
        *f[i] = s.fields[i];
    EdgeU0 = s.edges[0];
    EdgeU1 = s.edges[1];
    EdgeV0 = s.edges[2];
    EdgeV1 = s.edges[3];
    P00 = s.corners[0];
    P10 = s.corners[1];
    P11 = s.corners[2];
    P01 = s.corners[3];
    CurvePoints = s.curve;
    core::TCanvas& canvas = d.Bitmap().Canvas();
    canvas.Pen.Color = s.penColor;
    canvas.Pen.Width = s.penWidth;
    canvas.MoveTo(s.penX, s.penY);
}

const char* kFieldNames[18] = {"ScaleX",  "ScaleY",  "OffsetX", "OffsetY", "AxisX.x", "AxisX.y",
                               "AxisY.x", "AxisY.y", "AxisZ.x", "AxisZ.y", "X1",      "X2",
                               "Y1",      "Y2",      "U",       "DU",      "V",       "DV"};

// What differs between two states, bit for bit; empty when nothing does.
std::string Difference(const State& a, const State& b)
{
    for (int i = 0; i < 18; ++i)
        if (std::memcmp(&a.fields[i], &b.fields[i], sizeof(double)) != 0)
            return std::string("field ") + kFieldNames[i];
    const char* edgeNames[4] = {"EdgeU0", "EdgeU1", "EdgeV0", "EdgeV1"};
    for (int i = 0; i < 4; ++i)
        if (std::memcmp(&a.edges[i], &b.edges[i], sizeof(Point3D)) != 0)
            return edgeNames[i];
    if (std::memcmp(a.corners, b.corners, sizeof a.corners) != 0)
        return "corners";
    for (std::size_t i = 0; i < a.curve.size(); ++i)
        if (std::memcmp(&a.curve[i], &b.curve[i], sizeof(Point3D)) != 0)
            return "CurvePoints[" + std::to_string(i) + "]";
    if (a.penColor != b.penColor)
        return "pen colour";
    if (a.penWidth != b.penWidth)
        return "pen width";
    if (a.penX != b.penX || a.penY != b.penY)
        return "pen position";
    return {};
}

struct Outcome {
    bool raised = false;
    int kind = -1;
    std::string text;
};

Outcome Draw(core::Plotter& d, const Case& c, core::DrawingPath path)
{
    Outcome o;
    try {
        core::DrawSurface(d, c.alfa, c.beta, {path});
    } catch (const rt::FloatError& e) {
        o.raised = true;
        o.kind = static_cast<int>(e.kind());
        o.text = e.what();
    }
    return o;
}

std::string BitmapDifference(core::TBitmap& a, core::TBitmap& b)
{
    const std::size_t bytes = a.BytesPerLine() * static_cast<std::size_t>(a.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BytesPerLine() != b.BytesPerLine())
        return "bitmap size";
    if (std::memcmp(a.Pixels(), b.Pixels(), bytes) == 0)
        return {};
    for (std::size_t i = 0; i < bytes; ++i)
        if (a.Pixels()[i] != b.Pixels()[i]) {
            const std::size_t row = i / a.BytesPerLine();
            const std::size_t column = (i % a.BytesPerLine()) / core::kBytesPerPixel;
            return "pixel (" + std::to_string(column) + ", " + std::to_string(row) + ")";
        }
    return "bitmap";
}

// Corners of another surface, to see the caches follow a change of corners.
void OtherCorners()
{
    P00 = {-0.5, -0.5, -0.25};
    P10 = {0.5, -0.5, 0.375};
    P11 = {0.5, 0.5, 0.125};
    P01 = {-0.5, 0.5, 0.5};
}

const Window kGridWindows[] = {
    {"design", -1, 1, -1},
    {"mirrored", 1, -1, -1},
    {"zoomed", -0.3, 0.3, -0.3},
    {"wide", -10, 10, -10},
};

const Window kEdgeWindows[] = {
    // Pixels beyond the 32-bit range, at some points or at all of them.
    {"nearly 2^31", -1e-7, 1e-7, -1e-7},
    {"narrow", -1e-8, 1e-8, -1e-8},
    {"narrow off centre", 0.3, 0.3 + 1e-9, 0.1},
    {"narrow in y", -1, 1, -1e-9},
    {"far away", 1e7, 1e7 + 2, 1e7},
    // So narrow that double estimates settle nothing.
    {"needle", 0.125, 0.125 + 1e-15, 0.125},
    // The upper edge overflows; equal x limits divide by zero.
    {"overflowing", -1e308, 1e308, 0},
    {"equal x", 1, 1, 0},
    {"tiny", -1e-300, 1e-300, -1e-300},
};

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Window& w : kGridWindows)
        for (int a = 1; a <= 359; ++a)
            for (int b = 1; b <= 89; ++b)
                cases.push_back({&w, double(a), double(b), false});
    const double oddAlfas[] = {0, 90, 91, 180, 270, 271, 360, 400, -30};
    for (const Window& w : kGridWindows)
        for (double a : oddAlfas)
            for (int b = -10; b <= 200; ++b)
                cases.push_back({&w, a, double(b), false});
    // Turned more than once: the angles' reductions round differently.
    const double turns[] = {-720, -360, 360, 450, 720, 1080, 36000};
    for (const Window& w : kGridWindows)
        for (double a : turns)
            for (double b : turns)
                cases.push_back({&w, a, b, false});
    for (const Window& w : kEdgeWindows)
        for (int a = 1; a <= 359; a += 7)
            for (int b = -10; b <= 200; b += 3)
                cases.push_back({&w, double(a), double(b), false});
    for (int a = 5; a <= 355; a += 10)
        for (int b = 5; b <= 85; b += 10)
            cases.push_back({&kGridWindows[0], double(a), double(b), true});
    return cases;
}

int Argument(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

std::string TextArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const int shard = Argument(argc, argv, "--shard", 0);
    const int shards = Argument(argc, argv, "--shards", 1);
    std::string damage = TextArgument(argc, argv, "--damage");
    bool forceFast = false;
    for (int i = 1; i < argc; ++i)
        forceFast = forceFast || std::strcmp(argv[i], "--force-fast") == 0;
    if (forceFast)
        core::OverrideCertificateForTests(true);
    if (!damage.empty() && damage != "pixel" && damage != "field" && damage != "global" && damage != "pen" &&
        damage != "error") {
        std::fprintf(stderr, "unknown damage: %s\n", damage.c_str());
        return 2;
    }

    core::OwnedPicture exact(500, 505);
    core::OwnedPicture fast(500, 505);
    SetCorners();
    State previous = Capture(exact);

    const std::vector<Case> cases = AllCases();
    long compared = 0;
    long raised = 0;
    long mismatches = 0;
    long drawnFast = 0;
    struct Tally {
        long cases = 0;
        long raised = 0;
        long drawn = 0;
        std::uint64_t exactCoordinates = 0;
    };
    std::map<std::string, Tally> tallies;
    const char* onlyWindow = nullptr;
    double onlyAlfa = 0;
    double onlyBeta = 0;
    for (int i = 1; i + 3 < argc; ++i)
        if (std::strcmp(argv[i], "--case") == 0) {
            onlyWindow = argv[i + 1];
            onlyAlfa = std::atof(argv[i + 2]);
            onlyBeta = std::atof(argv[i + 3]);
        }
    for (std::size_t n = static_cast<std::size_t>(shard); n < cases.size();
         n += static_cast<std::size_t>(shards)) {
        const Case& c = cases[n];
        if (onlyWindow &&
            (std::strcmp(c.window->name, onlyWindow) != 0 || c.alfa != onlyAlfa || c.beta != onlyBeta))
            continue;
        Restore(exact, previous);
        if (c.otherCorners)
            OtherCorners();
        else
            SetCorners();
        exact.X1 = fast.X1 = c.window->x1;
        exact.X2 = fast.X2 = c.window->x2;
        exact.Y1 = fast.Y1 = c.window->y1;
        const State start = Capture(exact);
        exact.ClearImage(255, 255, 255);
        fast.ClearImage(255, 255, 255);

        const Outcome e = Draw(exact, c, core::DrawingPath::Exact);
        const State afterExact = Capture(exact);

        Restore(fast, start);
        const core::FastPathCounters before = core::FastCounters();
        Outcome f = Draw(fast, c, core::DrawingPath::Fast);
        const bool fastDrew = core::FastCounters().drawn != before.drawn;
        drawnFast += fastDrew;
        Tally& tally = tallies[std::string(c.window->name) + (c.otherCorners ? " (other corners)" : "")];
        ++tally.cases;
        tally.raised += e.raised;
        tally.drawn += fastDrew;
        if (fastDrew)
            tally.exactCoordinates += core::FastCounters().exactCoordinates - before.exactCoordinates;
        if (!damage.empty()) {
            const bool hit = damage == "error" ? f.raised : !f.raised;
            if (hit) {
                if (damage == "pixel")
                    fast.Bitmap().ScanLine(200)[3 * 250 + 1] ^= 1;
                else if (damage == "field")
                    fast.V = std::nextafter(fast.V, 2.0);
                else if (damage == "global")
                    EdgeV1.z = std::nextafter(EdgeV1.z, 2.0);
                else if (damage == "pen")
                    fast.Bitmap().Canvas().MoveTo(fast.Bitmap().Canvas().PenX() + 1,
                                                  fast.Bitmap().Canvas().PenY());
                else
                    f.text += " ";
                damage.clear();
            }
        }
        const State afterFast = Capture(fast);

        std::string what = BitmapDifference(exact.Bitmap(), fast.Bitmap());
        if (what.empty())
            what = Difference(afterExact, afterFast);
        if (what.empty() && (e.raised != f.raised || e.kind != f.kind || e.text != f.text))
            what = "error: exact \"" + e.text + "\", fast \"" + f.text + "\"";
        ++compared;
        raised += e.raised;
        if (!what.empty()) {
            ++mismatches;
            if (mismatches <= 20)
                std::printf("MISMATCH %s window, Alfa %g, Beta %g%s: %s\n", c.window->name, c.alfa, c.beta,
                            c.otherCorners ? " (other corners)" : "", what.c_str());
        }
        previous = afterExact;
    }
    for (const auto& [name, t] : tallies)
        std::printf("  %-28s %6ld cases, %5ld raised, %6ld drawn the fast way, "
                    "%.3f coordinates per fast redraw recomputed exactly\n",
                    name.c_str(), t.cases, t.raised, t.drawn,
                    t.drawn ? static_cast<double>(t.exactCoordinates) / static_cast<double>(t.drawn) : 0.0);
    std::printf("shard %d/%d: %ld cases compared, %ld raised, %ld drawn the fast way, %ld mismatches\n",
                shard, shards, compared, raised, drawnFast, mismatches);
    std::printf("fast path %s%s\n", core::FastPathVerdict(), forceFast ? " (forced on)" : "");
    // A comparison in which the fast way never drew would prove nothing;
    // where it is off, it must not draw at all.
    if (core::FastPathCertified() && drawnFast == 0) {
        std::printf("the fast way drew nothing\n");
        return 1;
    }
    if (!core::FastPathCertified() && drawnFast != 0) {
        std::printf("the fast way drew %ld pictures although it is off\n", drawnFast);
        return 1;
    }
    return mismatches == 0 ? 0 : 1;
}
