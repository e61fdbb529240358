// The view window's design, its image set-up, clearing, and the mapping from
// the world window to pixels.
#include <QPalette>

#include <cmath>
#include <cstdint>

#include "view_fixture.h"

namespace {

struct WindowFields {
    double scaleX, scaleY, offsetX, offsetY;
};

void ExpectFields(const TDraw3D& v, const WindowFields& f)
{
    EXPECT_EQ(v.ScaleX, f.scaleX);
    EXPECT_EQ(v.ScaleY, f.scaleY);
    EXPECT_EQ(v.OffsetX, f.offsetX);
    EXPECT_EQ(v.OffsetY, f.offsetY);
}

} // namespace

using ViewWindow = ViewTest;

TEST_F(ViewWindow, DesignOfAFreshWindow)
{
    TDraw3D* fresh = nullptr;
    tk::Application->CreateForm(fresh);
    ASSERT_NE(fresh, nullptr);

    EXPECT_EQ(fresh->Caption(), "3-D View Window ");
    EXPECT_EQ(fresh->Left(), 311);
    EXPECT_EQ(fresh->Top(), 91);
    // The outer size 508 x 527 is not checked: once shown, the outer size is
    // the client size plus whatever frame the window system reports.
    EXPECT_EQ(fresh->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(fresh->font().pixelSize(), 10);
    EXPECT_TRUE(fresh->Visible());

    ASSERT_NE(fresh->Panel, nullptr);
    ASSERT_NE(fresh->Image, nullptr);
    ASSERT_NE(fresh->MemoryImage, nullptr);
    EXPECT_EQ(fresh->Panel->parentWidget(), fresh);
    EXPECT_EQ(fresh->Panel->Align(), tk::TAlign::alClient);
    EXPECT_EQ(fresh->Image->parentWidget(), fresh->Panel);
    EXPECT_EQ(fresh->Image->Align(), tk::TAlign::alClient);
    EXPECT_EQ(fresh->MemoryImage->parentWidget(), fresh->Panel);
    EXPECT_EQ(fresh->MemoryImage->Align(), tk::TAlign::alNone);
    EXPECT_EQ(fresh->MemoryImage->geometry(), QRect(1, 1, 498, 498));
    EXPECT_FALSE(fresh->MemoryImage->isVisible());

    // The drawing state starts at zero.
    for (double f : {fresh->ScaleX, fresh->ScaleY, fresh->OffsetX, fresh->OffsetY, fresh->AxisX.x,
                     fresh->AxisX.y, fresh->AxisY.x, fresh->AxisY.y, fresh->AxisZ.x, fresh->AxisZ.y,
                     fresh->X1, fresh->X2, fresh->Y1, fresh->Y2, fresh->U, fresh->DU, fresh->V, fresh->DV})
        EXPECT_EQ(f, 0.0);
}

TEST_F(ViewWindow, SetImageSizeUnalignsPanelAndImageAndSizesTheBitmap)
{
    const TDraw3D& v = View();
    EXPECT_EQ(v.Panel->Align(), tk::TAlign::alNone);
    EXPECT_EQ(v.Panel->geometry(), QRect(0, 0, 500, 505));
    EXPECT_EQ(v.Image->Align(), tk::TAlign::alNone);
    EXPECT_EQ(v.Image->geometry(), QRect(1, 1, 500, 505));
    EXPECT_EQ(v.Image->Width(), 500);
    EXPECT_EQ(v.Image->Height(), 505);
    EXPECT_TRUE(v.Image->isVisible());
    EXPECT_EQ(Bitmap().PixelFormat(), tk::TPixelFormat::pf24bit);
    EXPECT_EQ(Bitmap().Width(), 500);
    EXPECT_EQ(Bitmap().Height(), 505);
}

TEST_F(ViewWindow, ClearImageWritesEveryPixelBlueGreenRedOneRowFetchEach)
{
    EXPECT_EQ(FirstNonWhite(), ""); // the fixture's white clear

    const std::size_t before = Bitmap().ScanLineFetches();
    View().ClearImage(1, 2, 3);
    EXPECT_EQ(Bitmap().ScanLineFetches() - before, 505u);
    int wrong = 0;
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c)
            if (Bytes(c, r) != std::array<std::uint8_t, 3>{3, 2, 1})
                ++wrong;
    EXPECT_EQ(wrong, 0);

    View().ClearImage(255, 255, 255);
    EXPECT_EQ(FirstNonWhite(), "");
}

TEST_F(ViewWindow, DesignWindowGivesExactScalesAndOffsets)
{
    View().SetWindow(-1, 1, -1, 1.02);
    ExpectFields(View(), {250, 250, 250, 255});
}

// Differences and quotients carried with a 64-bit significand and rounded
// once when stored; the offsets from the scales as stored.  Worked out in
// exact rational arithmetic: rounding each difference to a double first,
// or taking the offsets from the unrounded quotients, changes the fields
// marked.
TEST_F(ViewWindow, ScalesRoundOnceAndOffsetsUseTheStoredScales)
{
    View().SetWindow(-0.01, 0.02, -0.01, 0.02);
    // ScaleY: 16833.333333333336 from a rounded difference.  OffsetX:
    // 166.66666666666666 and OffsetY: 336.6666666666667 from unrounded scales.
    ExpectFields(View(), {16666.666666666668, 16833.333333333332, 166.66666666666669, 336.66666666666663});
    View().SetWindow(-0.01, 0.07, -0.01, 0.07);
    // 6250, 6312.5, 62.5 and 441.87500000000006 from rounded differences.
    ExpectFields(View(), {6249.999999999999, 6312.499999999999, 62.49999999999999, 441.875});
}

TEST_F(ViewWindow, SetWindowStoresOnlyTheMapping)
{
    TDraw3D& v = View();
    v.X1 = 7;
    v.X2 = 8;
    v.Y1 = 9;
    v.Y2 = 10;
    v.SetWindow(-1, 1, -1, 1.02);
    EXPECT_EQ(v.X1, 7);
    EXPECT_EQ(v.X2, 8);
    EXPECT_EQ(v.Y1, 9);
    EXPECT_EQ(v.Y2, 10);
}

TEST_F(ViewWindow, PixelsOfTheDesignWindow)
{
    View().SetWindow(-1, 1, -1, 1.02);
    struct Case {
        double world;
        std::int32_t pixel;
    };
    // Edges (one past the last column and row), halves to the even integer,
    // far points unclamped, and values whose rounding to a double before
    // the sum would land on the other side of a half.
    const Case columns[] = {{-1, 0},      {0, 250},      {1, 500},    {0.25, 312},
                            {-0.25, 188}, {0.75, 438},   {-0.75, 62}, {1000, 250250},
                            {0.002, 251}, {-0.002, 249}, {0.01, 253}};
    const Case rows[] = {{1.02, 0},  {0, 255},     {-1, 505},    {0.25, 192},  {-0.25, 318},
                         {0.75, 68}, {-0.75, 442}, {0.006, 253}, {-0.006, 257}};
    for (const Case& c : columns)
        EXPECT_EQ(View().PixelX(c.world), c.pixel) << "x = " << c.world;
    for (const Case& c : rows)
        EXPECT_EQ(View().PixelY(c.world), c.pixel) << "y = " << c.world;
}

TEST_F(ViewWindow, ReversedRangeMirrors)
{
    View().SetWindow(1, -1, 1.02, -1);
    EXPECT_EQ(View().ScaleX, -250);
    EXPECT_EQ(View().OffsetX, 250);
    EXPECT_EQ(View().ScaleY, -250);
    EXPECT_EQ(View().OffsetY, 250);
    EXPECT_EQ(View().PixelX(1), 0);
    EXPECT_EQ(View().PixelX(-1), 500);
    EXPECT_EQ(View().PixelY(-1), 0);
    EXPECT_EQ(View().PixelY(1.02), 505);
}

TEST_F(ViewWindow, SetWindowErrorsKeepTheFieldsNotYetStored)
{
    struct Case {
        const char* name;
        double left, right, bottom, top;
        rt::FloatErrorKind kind;
        const char* text;
        WindowFields after; // from the design window's 250, 250, 250, 255
    };
    const Case cases[] = {
        {"zero width", 5, 5, 0, 1, rt::FloatErrorKind::ZeroDivide, kZeroDivideText, {250, 250, 250, 255}},
        {"zero height", -2, 2, 3, 3, rt::FloatErrorKind::ZeroDivide, kZeroDivideText, {125, 250, 250, 255}},
        {"ScaleY beyond the double range",
         -2,
         2,
         0,
         1e-307,
         rt::FloatErrorKind::Overflow,
         kOverflowText,
         {125, 250, 250, 255}},
        {"ScaleX beyond the double range",
         0,
         1e-307,
         0,
         1,
         rt::FloatErrorKind::Overflow,
         kOverflowText,
         {250, 250, 250, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View().SetWindow(-1, 1, -1, 1.02);
        ExpectFloatError(c.kind, c.text, [&] { View().SetWindow(c.left, c.right, c.bottom, c.top); });
        ExpectFields(View(), c.after);
    }
}

TEST_F(ViewWindow, PixelOutsideThe32BitRangeIsAnInvalidOperation)
{
    // A window a millionth wide: 5e8 pixels per unit.
    View().SetWindow(0, 1e-6, 0, 1e-6);
    EXPECT_EQ(View().PixelX(4), 2000000000);
    for (double x : {5.0, -5.0})
        ExpectFloatError(rt::FloatErrorKind::InvalidOp, kInvalidOpText, [&] { View().PixelX(x); });
    for (double y : {5.0, -5.0})
        ExpectFloatError(rt::FloatErrorKind::InvalidOp, kInvalidOpText, [&] { View().PixelY(y); });
}
