// The view window at a fractional scale factor (1.5): the picture takes a
// whole number of device pixels per pixel (2 x 2 here), so one-pixel lines
// stay one width, and the inputs still see a 500 x 505 picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/inputs.h"
#include "pictures/axes_figure.h"
#include "tests/support/fresh_program.h"
#include "tests/support/pixels.h"
#include "toolkit/application.h"
#include "windows/viewer_actions.h"

namespace {

// The pixels of the window's picture that differ from the bitmap enlarged
// `scale` times, its first pixel at (left, top) of the grab.  The last
// column and row are hidden at every scale, and the panel's edge, a logical
// pixel, takes a device pixel of the row before them at 1.5: up to the
// last row but one is compared.
int Differences(const QImage& grab, int left, int top, int scale, int& compared)
{
    const tk::TBitmap& bitmap = Draw3D->Image->Picture().Bitmap();
    int differ = 0;
    compared = 0;
    for (int y = 0; y < bitmap.Height() - 2; ++y)
        for (int x = 0; x < bitmap.Width() - 1; ++x) {
            const core::TRgb c = PixelAt(bitmap, x, y);
            for (int j = 0; j < scale; ++j)
                for (int i = 0; i < scale; ++i) {
                    const QPoint at(left + x * scale + i, top + y * scale + j);
                    if (!grab.rect().contains(at))
                        continue;
                    ++compared;
                    differ += grab.pixel(at) != qRgb(c.red, c.green, c.blue);
                }
        }
    return differ;
}

TEST(HighDensity, ThePictureIsTwoByTwoDevicePixelsAPixelAtOneAndAHalf)
{
    ViewerActions* actions = StartProgramAfresh();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(Draw3D->devicePixelRatioF(), 1.5);
    Control_Panel->PressStart();
    // The inputs see the design's picture: its size, and so its mapping.
    EXPECT_EQ(Draw3D->ImageWidth(), core::kPictureWidth);
    EXPECT_EQ(Draw3D->ImageHeight(), core::kPictureHeight);
    EXPECT_EQ(Draw3D->ClientWidth(), core::kPictureWidth);
    EXPECT_EQ(Draw3D->ClientHeight(), core::kPictureHeight);
    EXPECT_EQ(Draw3D->Image->Picture().Bitmap().Width(), core::kPictureWidth);

    for (const bool axes : {false, true}) {
        actions->ShowAxes(axes);
        if (axes) {
            // What the window shows with the figure is what Copy takes.
            tk::TBitmap shown;
            actions->ShownPicture(shown);
            core::Enlarge(shown, 1, Draw3D->Image->Picture().Bitmap());
        }
        const QImage grab = Draw3D->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The image lies at (1, 1) of the window, 1.5 device pixels in: its
        // first pixel starts on the device pixel below.
        const QPoint at = Draw3D->Image->mapTo(Draw3D, QPoint(0, 0));
        ASSERT_EQ(at, QPoint(1, 1));
        int compared = 0;
        EXPECT_EQ(Differences(grab, 1, 1, 2, compared), 0) << (axes ? "with the axes" : "the picture");
        EXPECT_EQ(compared, 4 * 499 * 503) << grab.width() << " x " << grab.height();
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1.5", 1);
    tk::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
