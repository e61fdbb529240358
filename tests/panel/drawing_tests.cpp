// "Start" and the angle spin edits draw the Coons mesh and its borders.
#include "tests/support/program_fixture.h"

#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <functional>

#include "core/inputs.h"
#include "runtime/extended.h"
#include "runtime/number_text.h"
#include "tests/support/error_texts.h"

namespace {

// The panel's drawing: "Start", the redraws and the errors that end them.
class ControlPanelDrawing : public Program {};

constexpr Rgb kMesh{200, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kPurple{96, 0, 64};
constexpr Rgb kOlive{160, 160, 0};
constexpr Rgb kWhite{255, 255, 255};

// The parameter after k steps of 0.02, accumulated as the drawing does.
double Parameter(int k)
{
    double u = 0;
    for (int i = 0; i < k; ++i)
        u = static_cast<double>(static_cast<long double>(u) + 0.02);
    return u;
}

Point3D MeshAt(int uIndex, int vIndex)
{
    Draw3D->U = Parameter(uIndex);
    Draw3D->V = Parameter(vIndex);
    Point3D p;
    MeshPoint(*Draw3D, p);
    return p;
}

TEST(MeshParameters, AccumulateToTheStoredValues)
{
    EXPECT_EQ(Parameter(1), 0.02);
    EXPECT_EQ(Parameter(6), 0.12000000000000001);
    EXPECT_EQ(Parameter(10), 0.19999999999999998);
    EXPECT_EQ(Parameter(25), 0.5000000000000001);
    EXPECT_EQ(Parameter(50), 1 + std::ldexp(1.0, -51));
    EXPECT_EQ(Parameter(51), 1.0200000000000005);
}

TEST_F(ControlPanelDrawing, MeshPointsOfTheCoonsPatch)
{
    SetCorners();
    struct Case {
        int u, v;
        Point3D expected;
    };
    const Case cases[] = {
        {25, 25, {0, 0, 0.1344707107}},       {10, 10, {-0.3, -0.3, 0.0640737540}},
        {10, 40, {-0.3, 0.3, -0.0998629344}}, {40, 10, {0.3, -0.3, -0.3693183056}},
        {40, 40, {0.3, 0.3, -0.2082109493}},  {25, 0, {0, -0.5, -0.2310585786}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.u) + ", " + std::to_string(c.v));
        const Point3D p = MeshAt(c.u, c.v);
        EXPECT_NEAR(p.x, c.expected.x, 5e-11);
        EXPECT_NEAR(p.y, c.expected.y, 5e-11);
        EXPECT_NEAR(p.z, c.expected.z, 5e-11);
    }
    EXPECT_NEAR(MeshAt(25, 25).z, 0.5 / (1 + std::exp(1.0)), 1e-12);

    const Point3D p00 = MeshAt(0, 0);
    EXPECT_EQ(p00.x, P00.x);
    EXPECT_EQ(p00.y, P00.y);
    EXPECT_EQ(p00.z, P00.z);
    const Point3D p11 = MeshAt(50, 50);
    EXPECT_EQ(p11.x, P11.x);
    EXPECT_EQ(p11.y, P11.y);
    EXPECT_EQ(p11.z, P11.z);

    // The curves see the parameter rounded to 40 bits, the weights the double.
    EXPECT_EQ(MeshAt(10, 10).x, -0.2999999999999545);
    // The border points of the last mesh point stay in the globals.
    MeshAt(10, 40);
    Point3D expected;
    BorderV0(Real48(Parameter(10)), expected);
    EXPECT_EQ(EdgeV0.z, expected.z);
    BorderU1(Real48(Parameter(40)), expected);
    EXPECT_EQ(EdgeU1.y, expected.y);
}

TEST_F(ControlPanelDrawing, StartDrawsTheDesignPicture)
{
    ClickStart();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Draw3D->X1, -1);
    EXPECT_EQ(Draw3D->X2, 1);
    EXPECT_EQ(Draw3D->Y1, -1);
    EXPECT_EQ(Draw3D->Y2, 1.02);
    EXPECT_EQ(Draw3D->ScaleX, 250);
    EXPECT_EQ(Draw3D->ScaleY, 250);
    EXPECT_EQ(Draw3D->OffsetX, 250);
    EXPECT_EQ(Draw3D->OffsetY, 255);
    EXPECT_EQ(Alfa, 20);
    EXPECT_EQ(Beta, 30);
    EXPECT_NEAR(Draw3D->AxisX.x, -0.342020, 1e-6);
    EXPECT_NEAR(Draw3D->AxisZ.y, 0.866025, 1e-6);

    // Corners: where two borders meet, the one drawn later shows.
    EXPECT_EQ(Pixel(175, 67), kPurple); // P00: red, then purple
    EXPECT_EQ(Pixel(90, 401), kOlive);  // P10: purple, then olive
    EXPECT_EQ(Pixel(410, 326), kGreen); // P01: red, then green
    EXPECT_EQ(Pixel(325, 443), kOlive); // P11: green, then olive
    EXPECT_EQ(Pixel(250, 226), kMesh);  // mesh point (25, 25)
    EXPECT_EQ(Pixel(0, 0), kWhite);
    for (Rgb colour : {kMesh, kRed, kGreen, kPurple, kOlive})
        EXPECT_GT(CountPixels(colour), 100) << colour[0] << "," << colour[1] << "," << colour[2];
}

// Records the polylines a redraw hands to the view window.
struct Recorder : PolylineObserver {
    struct Line {
        std::vector<Point3D> points;
        Rgb colour;
        bool pen;
    };
    void Polyline(const PointArray& points, std::uint16_t count, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue, bool pen) override
    {
        lines.push_back({{points.begin(), points.begin() + count}, {red, green, blue}, pen});
    }
    std::vector<Line> lines;
};

TEST_F(ControlPanelDrawing, ARedrawHandsOver102MeshCurvesThenFourBorders)
{
    Recorder recorder;
    Draw3D->Observer = &recorder;
    ClickStart();
    Draw3D->Observer = nullptr;
    ASSERT_EQ(recorder.lines.size(), 106u);
    for (std::size_t k = 0; k < 102; ++k) {
        EXPECT_EQ(recorder.lines[k].points.size(), 51u) << k;
        EXPECT_EQ(recorder.lines[k].colour, kMesh) << k;
        EXPECT_FALSE(recorder.lines[k].pen) << k;
    }
    const Rgb borders[] = {kRed, kGreen, kPurple, kOlive};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto& line = recorder.lines[102 + k];
        EXPECT_EQ(line.points.size(), 51u) << k;
        EXPECT_EQ(line.colour, borders[k]) << k;
        EXPECT_TRUE(line.pen) << k;
    }
    // Curves of constant u first (u = 0.5 is the 26th), then of constant v.
    const Point3D middle = recorder.lines[25].points[25];
    EXPECT_NEAR(middle.z, 0.1344707107, 5e-11);
    EXPECT_NEAR(recorder.lines[10].points[40].y, 0.3, 5e-12);
    EXPECT_NEAR(recorder.lines[51 + 40].points[10].x, 0.3 - 0.6, 5e-12);
    EXPECT_NEAR(recorder.lines[51 + 40].points[10].z, -0.0998629344, 5e-11);
    // The border curves end exactly at their corners.
    const Point3D& p01 = recorder.lines[102].points[50];
    EXPECT_EQ(p01.x, P01.x);
    EXPECT_EQ(p01.y, P01.y);
    EXPECT_EQ(p01.z, P01.z);
    const Point3D& p10 = recorder.lines[104].points[50];
    EXPECT_EQ(p10.z, P10.z);
}

TEST_F(ControlPanelDrawing, StateAfterACompleteRun)
{
    ClickStart();
    ASSERT_TRUE(errors.empty());
    EXPECT_EQ(Draw3D->DU, 0.02);
    EXPECT_EQ(Draw3D->DV, 0.02);
    EXPECT_EQ(Draw3D->U, 1.0200000000000005);
    EXPECT_EQ(Draw3D->V, 1.0200000000000005);
    // CurvePoints hold the samples of the last border drawn.
    for (int i = 0; i <= 50; ++i) {
        Point3D expected;
        BorderU1(Real48(Parameter(i)), expected);
        EXPECT_EQ(CurvePoints[i].y, expected.y) << i;
        EXPECT_EQ(CurvePoints[i].z, expected.z) << i;
    }
    // The border points of the last mesh point: every curve's end at t = 1.
    EXPECT_EQ(EdgeU0.y, 0.5);
    EXPECT_EQ(EdgeU0.z, -0.5);
    EXPECT_EQ(EdgeU1.y, 0.5);
    EXPECT_EQ(EdgeV0.x, 0.5);
    EXPECT_EQ(EdgeV0.z, -0.5);
    EXPECT_EQ(EdgeV1.x, 0.5);
    EXPECT_EQ(EdgeV1.z, -0.5);
    // The pen keeps the width and the colour of the last border.
    EXPECT_EQ(Draw3D->Image->Canvas().Pen.Width, 3);
    EXPECT_EQ(Draw3D->Image->Canvas().Pen.Color, 160u + 256u * 160u);
}

TEST_F(ControlPanelDrawing, RepeatedStartDrawsTheSameBitmap)
{
    ClickStart();
    const auto first = Bitmap();
    Mark();
    ClickStart();
    EXPECT_EQ(Bitmap(), first);
}

TEST_F(ControlPanelDrawing, TheMeshFollowsTheCornersItIsDrawnWith)
{
    ClickStart();
    const auto design = Bitmap();
    P11 = {0.5, 0.5, 0.25};
    Draw3D->ClearImage(255, 255, 255);
    Control_Panel->DrawSurface(Alfa, Beta);
    const auto moved = Bitmap();
    EXPECT_NE(moved, design);
    // Drawn afresh, not remembered: the same corners give the same picture.
    SetCorners();
    Draw3D->ClearImage(255, 255, 255);
    Control_Panel->DrawSurface(Alfa, Beta);
    EXPECT_EQ(Bitmap(), design);
    P11 = {0.5, 0.5, 0.25};
    Draw3D->ClearImage(255, 255, 255);
    Control_Panel->DrawSurface(Alfa, Beta);
    EXPECT_EQ(Bitmap(), moved);
}

TEST_F(ControlPanelDrawing, EqualXLimitsReportDivisionByZeroOnAWhiteImage)
{
    Control_Panel->EditX1->SetText("0.5");
    Control_Panel->EditX2->SetText("0.5");
    Mark();
    ClickStart();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], ZeroDivideReport());
    EXPECT_TRUE(AllWhite());
    // The mapping was never set; the window and corners were read.
    EXPECT_EQ(Draw3D->ScaleX, 0);
    EXPECT_EQ(Draw3D->X1, 0.5);
    EXPECT_EQ(P11.x, 0.5);
}

TEST_F(ControlPanelDrawing, AnAngleOfZeroTypedIntoASpinEditIsReported)
{
    ClickStart();
    const Point2D axisX = Draw3D->AxisX;
    Type(Control_Panel->SpinEditBeta->Editor(), "0");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], ZeroDivideReport());
    EXPECT_EQ(Beta, 0);
    EXPECT_TRUE(AllWhite());
    EXPECT_EQ(Draw3D->AxisX.x, axisX.x);
    EXPECT_EQ(Draw3D->AxisX.y, axisX.y);
    // The program goes on: the next angle draws again.
    Type(Control_Panel->SpinEditBeta->Editor(), "45");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Beta, 45);
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_GT(CountPixels(kMesh), 100);
}

// What the window system holds for the view window's image (its backing
// store, which answers exposures), against the bitmap's visible part.
::testing::AssertionResult ScreenShowsTheBitmap()
{
    constexpr int kVisibleW = 499, kVisibleH = 504;
    const QPoint at = Draw3D->Image->mapTo(Draw3D, QPoint(0, 0));
    const QImage shown = Draw3D->screen()
                             ->grabWindow(Draw3D->winId(), at.x(), at.y(), kVisibleW, kVisibleH)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB888);
    if (shown.size() != QSize(kVisibleW, kVisibleH))
        return ::testing::AssertionFailure() << "grabbed " << shown.width() << " x " << shown.height();
    tk::TBitmap& bitmap = Draw3D->Image->Picture().Bitmap();
    int differ = 0;
    for (int row = 0; row < kVisibleH; ++row) {
        const uchar* screenLine = shown.constScanLine(row);
        for (int column = 0; column < kVisibleW; ++column) {
            const tk::TRgb pixel = PixelAt(bitmap, column, row);
            differ += screenLine[3 * column] != pixel.red || screenLine[3 * column + 1] != pixel.green ||
                      screenLine[3 * column + 2] != pixel.blue;
        }
    }
    if (differ != 0)
        return ::testing::AssertionFailure() << differ << " pixels on the screen differ from the bitmap";
    return ::testing::AssertionSuccess();
}

TEST_F(ControlPanelDrawing, TheScreenShowsTheBitmapAfterAnErrorEndsADrawing)
{
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string message;
    };
    const Case cases[] = {
        {"x1 = x2, then Start",
         [this] {
             Control_Panel->EditX1->SetText("1");
             ClickStart();
         },
         ZeroDivideReport()},
        {"an angle of 0 typed", [] { Type(Control_Panel->SpinEditBeta->Editor(), "0"); }, ZeroDivideReport()},
        {"the horizontal angle 90 with the vertical angle 30",
         [] { Type(Control_Panel->SpinEditAlfa->Editor(), "90"); }, InvalidOpReport()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartProgramAfresh();
        errors.clear();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Draw3D));
        ClickStart();
        ASSERT_TRUE(errors.empty());
        ASSERT_FALSE(AllWhite());
        ASSERT_TRUE(ScreenShowsTheBitmap());

        c.fail();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_TRUE(AllWhite());
        QCoreApplication::processEvents();
        EXPECT_TRUE(ScreenShowsTheBitmap());
    }
}

TEST_F(ControlPanelDrawing, AWindowTooNarrowForThePixelRangeIsReported)
{
    // 500 pixels over 2e-7 world units: the model spans about 6e9 pixels.
    Control_Panel->EditX1->SetText("0.3");
    Control_Panel->EditX2->SetText("0.3000002");
    Control_Panel->EditY1->SetText("0");
    ClickStart();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], InvalidOpReport());
    // The mapping and axonometry were set; the mesh stopped in its first curves.
    EXPECT_NEAR(Draw3D->ScaleX, 2.5e9, 1e3);
    EXPECT_LT(Draw3D->U, 1.0);
    EXPECT_EQ(Pixel(0, 0), kWhite);
}

TEST_F(ControlPanelDrawing, ANumberTooLargeStopsStart)
{
    ClickStart();
    const auto before = Bitmap();
    Control_Panel->EditY1->SetText("2e308");
    ClickStart();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], OverflowReport());
    EXPECT_EQ(Draw3D->Y1, -1);
    EXPECT_EQ(Bitmap(), before);
}

TEST_F(ControlPanelDrawing, TypingAnAngleRedrawsUnclampedAndLeavingCorrectsIt)
{
    ActivatePanel();
    ClickStart();
    Mark();
    Type(Control_Panel->SpinEditAlfa->Editor(), "120");
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Alfa, 120);
    EXPECT_NEAR(Draw3D->AxisX.x, -0.866025, 1e-6);
    EXPECT_NEAR(Draw3D->AxisX.y, 0.25, 1e-6);
    Mark();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "89");
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Alfa, 89);
    const double a = 89 * M_PI / 180;
    EXPECT_NEAR(Draw3D->AxisX.x, -std::sin(a), 1e-12);
    EXPECT_NEAR(Draw3D->AxisY.x, std::cos(a), 1e-12);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlPanelDrawing, AnEmptySpinEditDrawsForOneAndStaysEmpty)
{
    ActivatePanel();
    ClickStart();
    Mark();
    Type(Control_Panel->SpinEditBeta->Editor(), "");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "");
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Beta, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "");
    EXPECT_EQ(Beta, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlPanelDrawing, ButtonsAtTheLimitsDoNotRedraw)
{
    ClickStart();
    Control_Panel->SpinEditAlfa->SetText("89");
    Control_Panel->SpinEditBeta->SetText("1");
    Mark();
    QTest::mouseClick(Control_Panel->SpinEditAlfa->UpButton(), Qt::LeftButton);
    EXPECT_FALSE(Redrawn());
    QTest::mouseClick(Control_Panel->SpinEditBeta->DownButton(), Qt::LeftButton);
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "89");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "1");
    // One step inside the range redraws.
    QTest::mouseClick(Control_Panel->SpinEditAlfa->DownButton(), Qt::LeftButton);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Alfa, 84);
    EXPECT_EQ(Beta, 1);
}

TEST_F(ControlPanelDrawing, StartWhileAFieldHasTheFocusDerivesTheUpperLimitFirst)
{
    ActivatePanel();
    Type(Control_Panel->EditX1, "-2");
    ASSERT_EQ(QApplication::focusWidget(), Control_Panel->EditX1);
    ClickStart();
    EXPECT_EQ(Control_Panel->EditY2->Text(), "2.03");
    EXPECT_EQ(Draw3D->X1, -2);
    EXPECT_EQ(Draw3D->Y2, 2.03);
    EXPECT_NEAR(Draw3D->ScaleX, 500.0 / 3, 1e-12);
    EXPECT_EQ(Pixel(0, 0), kWhite);
    EXPECT_GT(CountPixels(kMesh), 100);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlPanelDrawing, TurningAnAngleBeforeTheFirstStartDrawsWhatStartWould)
{
    QTest::mouseClick(Control_Panel->SpinEditAlfa->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Alfa, 25);
    EXPECT_EQ(Draw3D->Y2, 1.02);
    const auto turned = Bitmap();
    EXPECT_GT(CountPixels(kMesh), 100);
    Mark();
    ClickStart();
    EXPECT_EQ(Bitmap(), turned);
}

// The panel's interface for steering the view: the world window, the angles
// and "Start", and what it keeps of the last drawing.
TEST_F(ControlPanelDrawing, TheViewIsSteeredThroughThePanelWhichKeepsWhatItDrew)
{
    EXPECT_FALSE(Control_Panel->Model().Drawn());
    Control_Panel->PressStart();
    ASSERT_TRUE(errors.empty());
    ASSERT_TRUE(Control_Panel->Model().Drawn());
    EXPECT_TRUE(Control_Panel->Model().Complete());
    EXPECT_TRUE(Control_Panel->Model().ShowsDrawingOfInputs());
    // The upper y the drawing derived, not the design text "1" it read
    // first: the axes figure states it.
    EXPECT_EQ(Control_Panel->Model().Drawn()->y2, Draw3D->Y2);
    EXPECT_EQ(rt::TwoDecimalText(Control_Panel->Model().Drawn()->y2), "1.02");

    // Both angles at once: the spin edits show them, and one redraw draws
    // what a fresh model draws from the typed inputs (DrawAsTyped).
    Recorder recorder;
    Draw3D->Observer = &recorder;
    Control_Panel->SetAngles(45, 60);
    Draw3D->Observer = nullptr;
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(recorder.lines.size(), 106u);
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "45");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "60");
    EXPECT_EQ(Alfa, 45);
    EXPECT_EQ(Beta, 60);
    EXPECT_EQ(Control_Panel->Model().Drawn()->angles.alfa, 45);
    EXPECT_EQ(Control_Panel->Model().Drawn()->angles.beta, 60);
    core::OwnedPicture typed(core::kPictureWidth, core::kPictureHeight);
    core::Inputs inputs;
    inputs.alfa = "45";
    inputs.beta = "60";
    EXPECT_EQ(core::DrawAsTyped(typed, inputs, {}), "");
    EXPECT_EQ(std::memcmp(typed.Bitmap().Pixels(), Draw3D->Image->Picture().Bitmap().Pixels(),
                          typed.Bitmap().BytesPerLine() * core::kPictureHeight),
              0);

    // The same angles again change nothing and draw nothing.
    Mark();
    Control_Panel->SetAngles(45, 60);
    EXPECT_FALSE(Redrawn());

    // A new world window derives the upper limit and draws nothing: the
    // picture shown is no longer the drawing of the inputs until "Start".
    Control_Panel->SetWorldWindow("-2", "1", "-1");
    EXPECT_FALSE(Redrawn());
    EXPECT_EQ(Control_Panel->EditY2->Text(), "2.03");
    EXPECT_FALSE(Control_Panel->Model().ShowsDrawingOfInputs());
    Control_Panel->PressStart();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Control_Panel->Model().Drawn()->x1, -2);
    EXPECT_TRUE(Control_Panel->Model().ShowsDrawingOfInputs());
}

TEST_F(ControlPanelDrawing, ADrawingEndedByAnErrorIsKeptAsIncompleteAndReportedOnce)
{
    Control_Panel->EditX2->SetText("-1");
    Control_Panel->PressStart();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.back(), ZeroDivideReport());
    ASSERT_TRUE(Control_Panel->Model().Drawn());
    EXPECT_FALSE(Control_Panel->Model().Complete());
    EXPECT_FALSE(Control_Panel->Model().ShowsDrawingOfInputs());
    // Turning both angles is one redraw, and so one report.
    Control_Panel->SetAngles(30, 40);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(Alfa, 30);
    EXPECT_EQ(Beta, 40);
}

} // namespace
