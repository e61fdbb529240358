// The hidden-line views as drawings: the same errors and state as the
// see-through view, and how the three views' pixels relate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/plotter.h"
#include "core/raster_walk.h"
#include "core/surface.h"
#include "core/visibility.h"
#include "runtime/float_error.h"

namespace {

struct Drawn {
    std::string outcome = "ok";
    std::vector<std::uint8_t> pixels;
    double fields[8];
    Point3D globals[5];
    int penX, penY, penWidth;
    core::TColor penColour;
};

Drawn Draw(double x1, double x2, double y1, double alfa, double beta, core::Visibility visibility)
{
    core::OwnedPicture picture(500, 505);
    picture.X1 = x1;
    picture.X2 = x2;
    picture.Y1 = y1;
    SetCorners();
    picture.ClearImage(255, 255, 255);
    Drawn d;
    try {
        core::DrawSurface(picture, alfa, beta, {core::kDefaultDrawingPath, visibility});
    } catch (const rt::FloatError& e) {
        d.outcome = e.what();
    }
    const core::TBitmap& b = picture.Bitmap();
    d.pixels.assign(b.Pixels(), b.Pixels() + b.BytesPerLine() * static_cast<std::size_t>(b.Height()));
    const double fields[8] = {picture.U,  picture.V,      picture.DU,      picture.DV,
                              picture.Y2, picture.ScaleX, picture.AxisX.x, picture.AxisZ.y};
    std::memcpy(d.fields, fields, sizeof fields);
    const Point3D globals[5] = {EdgeU0, EdgeU1, EdgeV0, EdgeV1, CurvePoints[50]};
    std::memcpy(d.globals, globals, sizeof globals);
    const core::TCanvas& canvas = picture.Bitmap().Canvas();
    d.penX = canvas.PenX();
    d.penY = canvas.PenY();
    d.penWidth = canvas.Pen.Width;
    d.penColour = canvas.Pen.Color;
    return d;
}

// The viewer the hidden lines are decided for is the one of the picture
// drawn, for every angle the program takes (the spin edits' text and the
// command line reach the axonometry unclamped): a unit vector orthogonal to
// both rows of the mapping, on the side that makes the picture a view and
// not a mirror image (right, up and towards the viewer a right-handed
// frame); where the axis images are those of a true view, it is the
// direction the angles name.
TEST(HiddenViews, TheViewerIsTheDrawnPicturesForEveryAngle)
{
    constexpr long double kPi = 3.141592653589793238462643383279502884L;
    core::OwnedPicture picture(500, 505);
    long checked = 0, closedForm = 0;
    for (int alfa = -1085; alfa <= 1085; alfa += 7) {
        for (int beta = -725; beta <= 725; beta += 5) {
            try {
                picture.SetAxonometry(alfa, beta);
            } catch (const rt::FloatError&) {
                continue;
            }
            const core::Viewer viewer = core::ViewerOf(picture);
            const long double d[3] = {std::ldexp(static_cast<long double>(viewer.x), -30),
                                      std::ldexp(static_cast<long double>(viewer.y), -30),
                                      std::ldexp(static_cast<long double>(viewer.z), -30)};
            const long double h[3] = {picture.AxisX.x, picture.AxisY.x, picture.AxisZ.x};
            const long double v[3] = {picture.AxisX.y, picture.AxisY.y, picture.AxisZ.y};
            const long double hv[3] = {h[1] * v[2] - h[2] * v[1], h[2] * v[0] - h[0] * v[2],
                                       h[0] * v[1] - h[1] * v[0]};
            const long double area = std::sqrt(hv[0] * hv[0] + hv[1] * hv[1] + hv[2] * hv[2]);
            SCOPED_TRACE(testing::Message() << "Alfa " << alfa << ", Beta " << beta);
            ASSERT_GT(area, 1e-6L); // no whole-degree angle flattens the picture
            // A unit vector (cut towards zero at 2^-30), across neither row.
            ASSERT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0L, 1e-8L);
            const long double lengthH = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
            const long double lengthV = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            ASSERT_NEAR((h[0] * d[0] + h[1] * d[1] + h[2] * d[2]) / lengthH, 0, 1e-8L);
            ASSERT_NEAR((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / lengthV, 0, 1e-8L);
            // Right-handed: the determinant of (h, v, d) is positive.
            ASSERT_GT(hv[0] * d[0] + hv[1] * d[1] + hv[2] * d[2], 0);
            ++checked;
            if (alfa >= 1 && alfa <= 359 && beta >= 1 && beta <= 179 && alfa % 90 != 0) {
                const long double a = alfa * kPi / 180, b = beta * kPi / 180;
                const long double want[3] = {std::cos(b) * std::cos(a), std::cos(b) * std::sin(a),
                                             std::sin(b)};
                for (int i = 0; i < 3; ++i)
                    ASSERT_NEAR(d[i], want[i], 1e-8L) << "component " << i;
                ++closedForm;
            }
        }
    }
    EXPECT_GT(checked, 85000);
    EXPECT_GT(closedForm, 1500);
}

// Inputs the axonometry draws alike are decided alike: a negative vertical
// angle draws the picture of its magnitude, and the hidden views must hide
// what that picture hides.
TEST(HiddenViews, AnglesThatDrawOnePictureHideAlike)
{
    struct Pair {
        double alfa, beta, sameAlfa, sameBeta;
    };
    for (const Pair& p : {Pair{20, -20, 20, 20}, Pair{35, -25, 35, 25}, Pair{130, -40, 130, 40},
                          Pair{300, -60, 300, 60}}) {
        SCOPED_TRACE(testing::Message() << p.alfa << " " << p.beta);
        const Drawn through = Draw(-1, 1, -1, p.alfa, p.beta, core::Visibility::SeeThrough);
        const Drawn same = Draw(-1, 1, -1, p.sameAlfa, p.sameBeta, core::Visibility::SeeThrough);
        ASSERT_EQ(through.outcome, "ok");
        ASSERT_EQ(through.pixels, same.pixels); // the premise: one picture
        for (const core::Visibility v : {core::Visibility::HiddenDashed, core::Visibility::HiddenRemoved}) {
            const Drawn hidden = Draw(-1, 1, -1, p.alfa, p.beta, v);
            const Drawn sameHidden = Draw(-1, 1, -1, p.sameAlfa, p.sameBeta, v);
            EXPECT_TRUE(hidden.pixels == sameHidden.pixels);
        }
    }
}

// Every outcome the see-through view has, at the same inputs: the same
// report, and after an error the same picture; after a drawing, the same
// fields, globals and pen.
TEST(HiddenViews, KeepTheSeeThroughViewsErrorsAndState)
{
    struct Case {
        double x1, x2, y1, alfa, beta;
        const char* outcome;
    };
    const Case cases[] = {
        {-1, 1, -1, 20, 30, "ok"},
        {-0.3, 0.3, -0.3, 200, 60, "ok"},
        {1, 1, -1, 20, 30, "Floating point division by zero"},
        {-1, 1, -1, 0, 30, "Floating point division by zero"},
        {-1e-8, 1e-8, -1, 20, 30, "Invalid floating point operation"},
        {-1, 1, -1, 180, 30, "Invalid floating point operation"},
    };
    for (const Case& c : cases) {
        const Drawn seeThrough = Draw(c.x1, c.x2, c.y1, c.alfa, c.beta, core::Visibility::SeeThrough);
        ASSERT_EQ(seeThrough.outcome, c.outcome) << c.x1 << " " << c.alfa << " " << c.beta;
        for (const core::Visibility v : {core::Visibility::HiddenDashed, core::Visibility::HiddenRemoved}) {
            const Drawn hidden = Draw(c.x1, c.x2, c.y1, c.alfa, c.beta, v);
            EXPECT_EQ(hidden.outcome, seeThrough.outcome) << c.x1 << " " << c.alfa;
            if (seeThrough.outcome != std::string("ok"))
                EXPECT_EQ(hidden.pixels, seeThrough.pixels) << c.x1 << " " << c.alfa;
            else
                EXPECT_NE(hidden.pixels, seeThrough.pixels) << c.x1 << " " << c.alfa;
            EXPECT_EQ(std::memcmp(hidden.fields, seeThrough.fields, sizeof hidden.fields), 0) << c.alfa;
            EXPECT_EQ(std::memcmp(hidden.globals, seeThrough.globals, sizeof hidden.globals), 0) << c.alfa;
            EXPECT_EQ(hidden.penX, seeThrough.penX);
            EXPECT_EQ(hidden.penY, seeThrough.penY);
            EXPECT_EQ(hidden.penWidth, seeThrough.penWidth);
            EXPECT_EQ(hidden.penColour, seeThrough.penColour);
        }
    }
}

// What is drawn in the removed view is drawn in the dashed one, which adds
// dashes of what is hidden; every pixel of either is the see-through
// picture's or the outline's.
TEST(HiddenViews, RemovedWithinDashedWithinSeeThroughAndOutline)
{
    for (const auto& [alfa, beta] : {std::pair{35.0, 25.0}, std::pair{130.0, 25.0}, std::pair{250.0, 20.0}}) {
        const Drawn through = Draw(-1, 1, -1, alfa, beta, core::Visibility::SeeThrough);
        const Drawn dashed = Draw(-1, 1, -1, alfa, beta, core::Visibility::HiddenDashed);
        const Drawn removed = Draw(-1, 1, -1, alfa, beta, core::Visibility::HiddenRemoved);
        const auto white = [](const std::vector<std::uint8_t>& p, std::size_t i) {
            return p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
        };
        const auto outline = [](const std::vector<std::uint8_t>& p, std::size_t i) {
            return p[i] == core::kOutlineColour.blue && p[i + 1] == core::kOutlineColour.green &&
                   p[i + 2] == core::kOutlineColour.red;
        };
        long onlyDashed = 0, outlinePixels = 0, strays = 0, lost = 0;
        for (std::size_t i = 0; i + 2 < through.pixels.size(); i += 3) {
            if (!white(removed.pixels, i) && white(dashed.pixels, i))
                ++lost;
            if (white(removed.pixels, i) && !white(dashed.pixels, i))
                ++onlyDashed;
            outlinePixels += outline(dashed.pixels, i);
            if (!white(dashed.pixels, i) && !outline(dashed.pixels, i) && white(through.pixels, i))
                ++strays;
        }
        EXPECT_EQ(lost, 0) << alfa;
        EXPECT_EQ(strays, 0) << alfa;
        EXPECT_GT(onlyDashed, 100) << alfa;
        EXPECT_GT(outlinePixels, 100) << alfa;
    }
}

// The dash count of a hidden stretch, from first principles: 0 at the
// first hidden step, one more at each further hidden step, going on from
// the segment before where the first step is hidden.
TEST(HiddenViews, DashCountsBeginEachStretchAfresh)
{
    struct Case {
        std::vector<std::uint8_t> hidden;
        std::int64_t carried;
        std::vector<std::int64_t> counts;
    };
    const Case cases[] = {
        {{0, 1, 1, 1, 0, 1, 1}, -1, {-1, 0, 1, 2, -1, 0, 1}},
        {{1, 1, 0}, 7, {7, 8, -1}},
        {{1, 1}, -1, {0, 1}},
        {{0, 1}, 7, {-1, 0}},
        {{}, 4, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> counts(c.hidden.size());
        const std::int64_t last = core::DashCounts(c.hidden.data(), c.hidden.size(), c.carried, counts.data());
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(last, c.counts.empty() ? c.carried : c.counts.back());
    }
}

// The decisions the drawing tells, with the picture they end in.
struct Told : core::PolylineObserver {
    std::vector<core::DecidedSegment> segments;
    void Polyline(const PointArray&, std::uint16_t, std::uint8_t, std::uint8_t, std::uint8_t, bool) override {}
    void Decided(const core::DecidedSegment& segment) override { segments.push_back(segment); }
};

// As a draughtsman draws hidden lines: a hidden stretch of a mesh curve
// begins with a dash (in the lighter tone) where the curve passes behind,
// and hidden stretches of the borders are one pixel wide where their seen
// stretches are three.
TEST(HiddenViews, HiddenStretchesBeginWithADashAndPensThin)
{
    for (const auto& [alfa, beta] : {std::pair{35.0, 25.0}, std::pair{130.0, 25.0}, std::pair{250.0, 20.0}}) {
        SCOPED_TRACE(testing::Message() << alfa << " " << beta);
        core::OwnedPicture picture(500, 505);
        picture.X1 = -1;
        picture.X2 = 1;
        picture.Y1 = -1;
        SetCorners();
        picture.ClearImage(255, 255, 255);
        Told told;
        picture.Observer = &told;
        core::DrawSurface(picture, alfa, beta, {core::kDefaultDrawingPath, core::Visibility::HiddenDashed});
        const core::TBitmap& bitmap = picture.Bitmap();
        const auto colour = [&](int x, int y) {
            const std::uint8_t* p = bitmap.Pixels() + static_cast<std::size_t>(y) * bitmap.BytesPerLine() + 3 * x;
            return core::TRgb{p[2], p[1], p[0]};
        };
        // Mesh: the steps of each hidden stretch, counted from its first
        // (where the curve's step before is seen); the first six are a
        // dash, drawn in the hidden tone unless a pen line (most often the
        // outline, where the curve passes behind) or a seen curve drawn
        // later lies over them: never left blank.
        long early = 0, toned = 0, blank = 0, other = 0;
        int lastCurve = -1;
        long count = -1; // of the curve's step before; -1: seen
        for (const core::DecidedSegment& s : told.segments) {
            if (s.width > 1)
                continue;
            if (s.curve != lastCurve)
                count = -1;
            lastCurve = s.curve;
            struct Walk {
                std::vector<std::pair<int, int>> pixels;
                std::int32_t Fetch(std::int32_t row) { return row; }
                void Put(std::int32_t row, std::int32_t column) { pixels.emplace_back(column, row); }
            } walk;
            raster::WalkLine(s.a, s.b, walk);
            const std::size_t steps = walk.pixels.size() - 1;
            for (std::size_t t = 0; t <= steps; ++t) {
                // Step 0 is the step before's own pixel.
                if (!s.hidden[t])
                    count = -1;
                else if (t > 0 || count < 0)
                    count = count < 0 ? 0 : count + 1;
                if (count < 0 || count >= 6)
                    continue;
                const auto [x, y] = walk.pixels[s.b.x < s.a.x ? steps - t : t];
                const core::TRgb c = colour(x, y);
                ++early;
                if (c == core::kHiddenMeshColour)
                    ++toned;
                else if (c == core::TRgb{255, 255, 255})
                    ++blank;
                else if (c != core::kMeshColour && c != core::kOutlineColour &&
                         std::none_of(std::begin(core::kBorderSteps), std::end(core::kBorderSteps),
                                      [&](const core::BorderStep& b) { return b.colour == c; }))
                    ++other;
            }
        }
        EXPECT_GT(early, 300);
        EXPECT_EQ(blank, 0);
        EXPECT_EQ(other, 0);
        EXPECT_GT(toned, 50);
        // Borders: the pixels of the border's colour within a pixel of its
        // seen and its hidden steps, per step.
        long seenSteps = 0, seenPixels = 0, hiddenSteps = 0, hiddenPixels = 0;
        for (const core::DecidedSegment& s : told.segments) {
            if (s.width != core::kBorderPenWidth || s.colour == core::kOutlineColour)
                continue;
            const long dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
            const long steps = std::max(std::labs(dx), std::labs(dy));
            for (long t = 1; t + 1 < steps; ++t) {
                const long k = t - s.first;
                if (k < 1 || k + 1 >= static_cast<long>(s.hidden.size()) || s.hidden[k - 1] != s.hidden[k] ||
                    s.hidden[k + 1] != s.hidden[k])
                    continue;
                const double px = s.a.x + double(dx) * t / steps, py = s.a.y + double(dy) * t / steps;
                const int cx = static_cast<int>(std::lround(px)), cy = static_cast<int>(std::lround(py));
                if (cx < 3 || cy < 3 || cx > 496 || cy > 501)
                    continue;
                // Across the line: the pixels beside the step's on the minor axis.
                long across = 0;
                for (int d = -2; d <= 2; ++d)
                    across += std::labs(dx) >= std::labs(dy) ? colour(cx, cy + d) == s.colour
                                                             : colour(cx + d, cy) == s.colour;
                (s.hidden[k] ? hiddenPixels : seenPixels) += across;
                ++(s.hidden[k] ? hiddenSteps : seenSteps);
            }
        }
        ASSERT_GT(seenSteps, 100);
        ASSERT_GT(hiddenSteps, 20);
        EXPECT_GT(seenPixels, seenSteps * 5 / 2); // three across, where nothing covers them
        // One across where dashed (two where the line passes between two).
        EXPECT_LE(hiddenPixels, hiddenSteps * 3 / 2);
    }
}

// The hidden views' pictures, both views, in windows from the wide one to
// zooms where the mesh's corners lie thousands of pixels out (the depth
// buffer's 128-bit triangles): a faster way to fill the depth buffer or to
// find the decisions must leave every pixel as the rule decides it.
TEST(HiddenViews, PicturesStayAsTheRuleDrawsThem)
{
    struct Case {
        double x1, x2, y1, alfa, beta;
        std::uint64_t dashed, removed;
    };
    const Case cases[] = {
        {-1, 1, -1, 37, 25, 17379763239774036635u, 10139740860620073323u},
        {-1, 1, -1, 130, 22, 16210653797068519785u, 2652706127998698500u},
        {-0.3, 0.3, -0.3, 205, 43, 15955033711167565475u, 7551767111869137293u},
        {-10, 10, -10, 64, 10, 16025937111842869880u, 16025937111842869880u},
        {-0.02, 0.02, -0.01, 14, 2, 15548607206200646375u, 15809919239163078336u},
        {0.001, 0.003, 0, 201, 2, 1997813458258625067u, 1997813458258625067u},
    };
    // FNV-1a over every byte of the picture.
    const auto digest = [](const std::vector<std::uint8_t>& pixels) {
        std::uint64_t h = 0xcbf29ce484222325u;
        for (const std::uint8_t b : pixels)
            h = (h ^ b) * 0x100000001b3u;
        return h;
    };
    for (const Case& c : cases) {
        const Drawn dashed = Draw(c.x1, c.x2, c.y1, c.alfa, c.beta, core::Visibility::HiddenDashed);
        const Drawn removed = Draw(c.x1, c.x2, c.y1, c.alfa, c.beta, core::Visibility::HiddenRemoved);
        const Drawn through = Draw(c.x1, c.x2, c.y1, c.alfa, c.beta, core::Visibility::SeeThrough);
        ASSERT_EQ(dashed.outcome, "ok");
        // Something is hidden in every case, so the decisions are seen.
        EXPECT_NE(removed.pixels, through.pixels) << c.x1 << " " << c.alfa << " " << c.beta;
        EXPECT_EQ(digest(dashed.pixels), c.dashed) << std::hex << c.x1 << " " << c.alfa << " " << c.beta;
        EXPECT_EQ(digest(removed.pixels), c.removed) << std::hex << c.x1 << " " << c.alfa << " " << c.beta;
    }
}

} // namespace
