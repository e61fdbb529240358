#include "pictures/axes_picture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "export_fixture.h"
#include "tests/support/pixels.h"

namespace {

TEST(AxesPicture, AxisLinesRunAsTheAxonometryMapsTheAxes)
{
    const struct {
        double alfa, beta;
    } cases[] = {{20, 30}, {75, 10}, {45, 80}, {200, 40}};
    for (const auto& c : cases) {
        DrawnPicture drawn(-1, 1, -1, c.alfa, c.beta, false);
        core::OwnedPicture& p = *drawn.picture;
        const AxesFigure figure = AxesFigureOf(p);
        ASSERT_TRUE(figure.valid);
        DrawAxes(p.Bitmap(), figure);
        const Point2D axes[3] = {p.AxisX, p.AxisY, p.AxisZ};
        const char* const names[3] = {"x ", "y ", "z "};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(figure.labels[k].text, names[k] + TwoDecimals(std::hypot(axes[k].x, axes[k].y)));
            // From the image of the origin along the image of the axis, by
            // the mapping's own fields.
            int blue = 0;
            int samples = 0;
            for (double t = 0.05; t < 0.7; t += 0.05, ++samples) {
                const double x = p.OffsetX + t * p.ScaleX * axes[k].x;
                const double y = p.OffsetY - t * p.ScaleY * axes[k].y;
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || PixelAt(p.Bitmap(), static_cast<int>(x) + dx,
                                               static_cast<int>(y) + dy) == kAxesColour;
                blue += near;
            }
            // A label may lie across the line here and there.
            EXPECT_GE(blue, samples - 2) << c.alfa << "/" << c.beta << " axis " << k;
        }
        // Seen from the first octant, the three images share the full turn.
        if (c.alfa < 90) {
            EXPECT_NEAR(figure.angles[0] + figure.angles[1] + figure.angles[2], 360, 1e-9) << c.alfa;
        }
    }
}

TEST(AxesPicture, OnlyTheFigureChangesThePicture)
{
    DrawnPicture plain(-1, 1, -1, 20, 30, false);
    DrawnPicture withAxes(-1, 1, -1, 20, 30, false);
    DrawAxes(withAxes.picture->Bitmap(), AxesFigureOf(*withAxes.picture));
    int changed = 0;
    for (int y = 0; y < 505; ++y)
        for (int x = 0; x < 500; ++x) {
            const core::TRgb a = PixelAt(plain.picture->Bitmap(), x, y);
            const core::TRgb b = PixelAt(withAxes.picture->Bitmap(), x, y);
            if (a == b)
                continue;
            ++changed;
            EXPECT_TRUE(b == kAxesColour || b == (core::TRgb{255, 255, 255})) << x << ", " << y;
        }
    EXPECT_GT(changed, 500);
    // Nothing drawn yet: no figure.
    core::OwnedPicture blank(500, 505);
    EXPECT_FALSE(AxesFigureOf(blank).valid);
}

} // namespace
