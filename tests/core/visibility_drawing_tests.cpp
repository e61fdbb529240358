// The hidden-line views as drawings: the same errors and state as the
// see-through view, and how the three views' pixels relate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/plotter.h"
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
        {-1, 1, -1, 37, 25, 11026906222613131405u, 8787964907754569161u},
        {-1, 1, -1, 130, 22, 6451765950504724108u, 14433179204408166471u},
        {-0.3, 0.3, -0.3, 205, 43, 17398442496138511762u, 17104712847522445282u},
        {-10, 10, -10, 64, 10, 2475965905777863826u, 1043230854258053994u},
        {-0.02, 0.02, -0.01, 14, 2, 12664803428444380083u, 4824015460328296593u},
        {0.001, 0.003, 0, 201, 2, 9282060537473027783u, 9282060537473027783u},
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
