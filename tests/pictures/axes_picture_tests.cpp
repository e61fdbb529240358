/*
 * Draws the surface at known windows and angles and checks the axes figure laid over it: where its
 * strokes run, where its labels sit, what they say and which pixels they change. AxesFigureOf
 * derives the figure from a drawn picture, or from a picture and a stated view, and DrawAxes then
 * puts it into the picture's own bitmap. AxesStrokes and HaloOf turn the same figure into segments
 * and boxes, so label positions can be checked as geometry; one test ties that geometry back to
 * pixels. The pictures are 500 wide and 505 high, and the literal limits below follow from that.
 */
#include "pictures/axes_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/number_text.h"

#include "export_fixture.h"
#include "tests/support/pixels.h"

namespace {

TEST(AxesPicture, AxisLinesRunAsTheAxonometryMapsTheAxes)
{
    // Three views with alfa below 90 and one at 200; the full-turn check at the end of the loop
    // covers the first three alone.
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
            // The label carries the length of the axis's image, not of the axis: an image of (0.6,
            // 0.8) has length 1, and that is the number TwoDecimals gets.
            EXPECT_EQ(figure.labels[k].text, names[k] + TwoDecimals(std::hypot(axes[k].x, axes[k].y)));
            // From the image of the origin along the image of the axis, by
            // the mapping's own fields.
            int blue = 0;
            // Counted in the loop because adding 0.05 repeatedly rounds, so whether a last step
            // close to 0.7 is still taken is not obvious.
            int samples = 0;
            for (double t = 0.05; t < 0.7; t += 0.05, ++samples) {
                const double x = p.OffsetX + t * p.ScaleX * axes[k].x;
                // Minus, where x has plus: bitmap rows count downwards while the mapping's y grows
                // upwards.
                const double y = p.OffsetY - t * p.ScaleY * axes[k].y;
                bool near = false;
                // The casts below cut fractions off, so 12.9 becomes 12 although the line may have
                // lit 13. Looking one pixel to each side absorbs that.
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

// Y2 is read back from the picture because DrawnPicture takes no value for it; the angles are
// handed in again and must be the ones the picture was drawn with.
core::ShownView ViewOf(const core::OwnedPicture& p, double alfa, double beta)
{
    return {p.X1, p.X2, p.Y1, p.Y2, {alfa, beta}};
}

// Every label readable where the mapping puts the axes: inside the picture
// (its last column and row are hidden in the window), clear of every
// stroke and of every other label.
TEST(AxesPicture, LabelsStayInsideAndClearOfTheLinesAndEachOther)
{
    // The windows push the origin to each edge and out of the picture, and the angles bring axes
    // almost onto one line, which is where labels have the least room.
    const struct {
        double x1, x2, y1, alfa, beta;
        const char* what;
    } cases[] = {
        {-1, 1, -1, 20, 30, "design"},
        {-1, 1, -1, 1, 1, "flat, x and y nearly one line"},
        {-1, 1, -1, 89, 89, "from above"},
        {-1, 1, -1, 1, 89, "from above, turned"},
        {-1, 1, -1, 89, 1, "edge on"},
        {-1, 1, -1, 45, 45, "symmetric"},
        {-1, 1, -1, 200, 40, "from behind"},
        {1, -1, -1, 20, 30, "mirrored"},
        {-0.02, 1.98, -1, 20, 30, "origin at the left edge"},
        {-1.98, 0.02, -1, 20, 30, "origin at the right edge"},
        {-1, 1, -0.02, 20, 30, "origin at the bottom edge"},
        {-1, 1, -1.99, 20, 30, "origin at the top edge"},
        {-0.05, 0.05, -0.05, 20, 30, "zoomed in"},
        {-0.2, 0.2, -0.2, 89, 89, "zoomed in from above"},
        {0.3, 0.5, 0.2, 20, 30, "zoomed in off the origin"},
        {-20, 20, -20, 20, 30, "zoomed out"},
        {5, 6, 5, 20, 30, "the figure outside the picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DrawnPicture drawn(c.x1, c.x2, c.y1, c.alfa, c.beta, false);
        const core::OwnedPicture& p = *drawn.picture;
        const AxesFigure figure = AxesFigureOf(p, ViewOf(p, c.alfa, c.beta));
        ASSERT_TRUE(figure.valid);
        // The count is asserted because labels are also read by index: 0 to 2 are the axes', 6 the
        // angles and 7 the window.
        ASSERT_EQ(figure.labels.size(), 8u);
        const auto strokes = AxesStrokes(figure);
        ASSERT_EQ(strokes.size(), 9u);
        for (std::size_t i = 0; i < figure.labels.size(); ++i) {
            const PixelBox a = HaloOf(figure.labels[i]);
            EXPECT_GE(a.left, 0) << figure.labels[i].text;
            EXPECT_GE(a.top, 0) << figure.labels[i].text;
            // A box's right and bottom are one past its last pixel. With right at 499 the last
            // column covered is 498, which leaves the hidden column 499 free; with bottom at 504
            // the last row is 503.
            EXPECT_LE(a.right, 499) << figure.labels[i].text;
            EXPECT_LE(a.bottom, 504) << figure.labels[i].text;
            for (const auto& s : strokes)
                EXPECT_FALSE(StrokeMeets(s[0], s[1], a)) << figure.labels[i].text;
            // Starting at i + 1 compares each pair once, 28 pairs for 8 labels, and keeps a label
            // from being compared with itself.
            for (std::size_t j = i + 1; j < figure.labels.size(); ++j) {
                const PixelBox b = HaloOf(figure.labels[j]);
                // Strict comparisons let boxes touch: one that ends at 40 and one that starts at
                // 40 share no pixel.
                EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                    << figure.labels[i].text << " / " << figure.labels[j].text;
            }
        }
    }
}

// The geometry's own check, against the pixels the pen draws: no stroke
// pixel inside a halo that the check calls clear.
TEST(AxesPicture, AClearHaloHoldsNoPixelOfAStroke)
{
    DrawnPicture drawn(-1, 1, -1, 1, 1, false);
    core::OwnedPicture& p = *drawn.picture;
    AxesFigure figure = AxesFigureOf(p);
    // Wipes the surface away, so that a pixel that is not white later on can only come from a
    // stroke.
    p.ClearImage(255, 255, 255);
    // Copied before the figure loses its labels, since a label is still needed to give the probe
    // box its size.
    const std::vector<AxesLabel> labels = figure.labels;
    // Without labels DrawAxes leaves strokes only; label text would otherwise count as stroke
    // pixels inside a box.
    figure.labels.clear();
    DrawAxes(p.Bitmap(), figure);
    const auto strokes = AxesStrokes(figure);
    int probed = 0;
    // Every halo the size of a label's, at every place along the rows near
    // the x axis, against the pixels.
    const PixelBox size = HaloOf(labels[0]);
    // Boxes step by 3 pixels both ways, and the strict bounds keep bottom at 504 or less and right
    // at 499 or less, so each pixel read lies in the bitmap.
    for (int top = 0; top + (size.bottom - size.top) < 505; top += 3)
        for (int left = 0; left + (size.right - size.left) < 500; left += 3) {
            const PixelBox box{left, top, left + size.right - size.left, top + size.bottom - size.top};
            bool meets = false;
            for (const auto& s : strokes)
                meets = meets || StrokeMeets(s[0], s[1], box);
            // Only one direction is tested: a box reported as met may still be free of pixels, but
            // a box reported as clear must be.
            if (meets)
                continue;
            ++probed;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    ASSERT_EQ(PixelAt(p.Bitmap(), x, y), (core::TRgb{255, 255, 255})) << x << ", " << y;
        }
    // Guards against an empty pass: if StrokeMeets answered true for each box, no pixel would have
    // been looked at.
    EXPECT_GT(probed, 1000);
}

TEST(AxesPicture, TheFigureStatesTheViewAsTheFieldsReadIt)
{
    const struct {
        core::ShownView view;
        const char* angles;
        const char* window;
    } cases[] = {
        {{-1, 1, -1, 1.0198019801980198, {20, 30}}, "alfa 20\xb0  beta 30\xb0", "x -1 .. 1  y -1 .. 1.02"},
        {{0.125, -2.5, 1e-3, 3, {120, 5}}, "alfa 120\xb0  beta 5\xb0", "x 0.125 .. -2.5  y 0.001 .. 3"},
        {{1.5e12, 2e12, -0.0, 2.5e-7, {1, 89}},
         "alfa 1\xb0  beta 89\xb0",
         "x 1.50e+12 .. 2.00e+12  y -0 .. 2.50e-7"},
    };
    // Drawn once, at 20 and 30, for all the cases. The labels have to follow the view passed in,
    // so the second case must read alfa 120 on this same picture.
    DrawnPicture drawn(-1, 1, -1, 20, 30, false);
    for (const auto& c : cases) {
        const AxesFigure figure = AxesFigureOf(*drawn.picture, c.view);
        ASSERT_EQ(figure.labels.size(), 8u);
        EXPECT_EQ(figure.labels[6].text, c.angles);
        EXPECT_EQ(figure.labels[7].text, c.window);
    }
    // A text of up to six decimals reads back as the value it states.
    for (const double v : {0.1, -0.3, 2.5e-4, 123456.789, -7.0})
        EXPECT_EQ(rt::EditNumber(WindowText(v)), v) << WindowText(v);
    // A third has no short decimal form, so its text is rounded and, unlike the values above, does
    // not read back as the same number.
    EXPECT_EQ(WindowText(1.0 / 3), "0.33");
}

TEST(AxesPicture, OnlyTheFigureChangesThePicture)
{
    // Two identical drawings, of which one gets the figure, so that each difference between them
    // is the figure's doing.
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
    // A picture that was never drawn gives a figure marked invalid, which is why the other tests
    // assert valid before they use one.
    EXPECT_FALSE(AxesFigureOf(blank).valid);
}

} // namespace
