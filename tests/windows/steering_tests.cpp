// Zooming, panning and resetting the view from the view window: the texts
// each step writes into the fields, the picture it draws (the one the
// headless path draws from those texts), and the steps refused at the ends
// of the arithmetic.
#include "app_fixture.h"

#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

#include "core/inputs.h"
#include "core/plotter.h"
#include "core/view_steps.h"
#include "core/world_window.h"
#include "windows/viewer_actions.h"

namespace {

// Drives the view window with wheel turns, key clicks and drags, then compares three things: the
// texts of the four limit fields, the picture shown, and the picture the core draws from those
// same texts. Most cases fill three limits and press Start through SetFields, take one step, and
// read the outcome back through Fields, Picture and Headless. The panel, the view window and the
// list of errors are shared by the cases of a test, so a case that needs a known start has to set
// it again.
class SteeringTest : public AppTest {
protected:
    // The view window is made active after the base set-up, since Qt fires a window's shortcuts
    // only while it is active; without this a key step could do nothing.
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(Activate(Draw3D));
    }

    static bool Activate(QWidget* window)
    {
        window->show();
        QApplication::setActiveWindow(window);
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    // The delta is in eighths of a degree, 120 to a usual notch: 120 zooms in once, -120 out once,
    // 60 is half a notch. The pixel delta stays empty, and sendEvent returns after the event is
    // handled, so the fields can be read at once.
    static void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* image = Draw3D->Image;
        QWheelEvent e(at, image->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(image, &e);
    }

    static void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
    {
        QWidget* image = Draw3D->Image;
        QTest::mousePress(image, Qt::LeftButton, modifiers, from);
        // A move event names no button of its own but lists the left one as held, which is how a
        // handler can tell a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, to, image->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(image, &move);
        QTest::mouseRelease(image, Qt::LeftButton, modifiers, to);
    }

    static void SetFields(const char* x1, const char* x2, const char* y1)
    {
        // The upper y limit is not given, as it follows from the other three: for -1, 1, -1 it is
        // -1 + 2 * 505 / 500 = 1.02.
        Control_Panel->SetWorldWindow(x1, x2, y1);
        Control_Panel->PressStart();
    }

    // The x and y fields' texts, the greyed one last.
    static std::vector<std::string> Fields()
    {
        return {Control_Panel->EditX1->Text(), Control_Panel->EditX2->Text(), Control_Panel->EditY1->Text(),
                Control_Panel->EditY2->Text()};
    }

    // What the headless path draws from the panel's texts as they stand.
    static QImage Headless()
    {
        core::Inputs inputs = Control_Panel->Texts();
        inputs.fieldsLeft = true;
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        // An error while drawing fails the test here but does not stop it, so the picture is still
        // returned for the comparison.
        EXPECT_EQ(core::DrawAsTyped(picture, inputs, {}), "");
        return tk::ImageOf(picture.Bitmap()).convertToFormat(QImage::Format_RGB888);
    }
};

// Hand-worked windows (world window -1..1 across, -1..1.02 up, 500 x 505
// pixels; a reversed one 1..-1, 1..-1.02): the point under the pointer
// stays, a notch narrows by 1.25.
TEST_F(SteeringTest, EachStepWritesTheShortestTextsAndDrawsWhatTheHeadlessPathDraws)
{
    // At pixel (250, 250) the window has x 0 and y 1.02 - 250 * 0.004 = 0.02. One notch in divides
    // the distances to that point by 1.25, so x1 becomes -0.8 and y1 becomes 0.02 - 1.02 / 1.25 =
    // -0.796.
    const struct {
        const char* what;
        const char* start[3];
        std::function<void()> step;
        std::vector<std::string> fields;
    } cases[] = {
        {"a notch in at the middle",
         {"-1", "1", "-1"},
         [] {
             Wheel({250, 250}, 120);
         },
         {"-0.8", "0.8", "-0.796", "0.82"}},
        {"a notch out at the top left corner",
         {"-1", "1", "-1"},
         [] {
             Wheel({0, 0}, -120);
         },
         {"-1", "1.5", "-1.505", "1.02"}},
        {"two notches in one turn",
         {"-1", "1", "-1"},
         [] {
             // Two notches divide by 1.5625 about x -0.6, y -0.58. The x limits keep every digit
             // needed to read the same double back, while the exact upper limit 0.444 shows as
             // 0.44.
             Wheel({100, 400}, 240);
         },
         {"-0.856", "0.42400000000000004", "-0.8488", "0.44"}},
        {"half notches add up",
         {"-1", "1", "-1"},
         [] {
             Wheel({250, 250}, 60);
             Wheel({250, 250}, 60);
         },
         {"-0.8", "0.8", "-0.796", "0.82"}},
        {"Ctrl++ about the middle",
         {"-1", "1", "-1"},
         [] { QTest::keyClick(Draw3D, Qt::Key_Plus, Qt::ControlModifier); },
         {"-0.8", "0.8", "-0.798", "0.82"}},
        {"a mirrored window stays mirrored",
         {"1", "-1", "1"},
         [] {
             Wheel({250, 250}, 120);
         },
         {"0.8", "-0.8", "0.796", "-0.82"}},
        {"Shift+Right",
         {"-1", "1", "-1"},
         [] { QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier); },
         {"-1.2", "0.8", "-1", "1.02"}},
        {"Shift+Down",
         {"-1", "1", "-1"},
         [] { QTest::keyClick(Draw3D, Qt::Key_Down, Qt::ShiftModifier); },
         {"-1", "1", "-0.8", "1.22"}},
        {"Shift+drag",
         {"-1", "1", "-1"},
         [] {
             // Right by 30 pixels and up by 20, at 0.004 a pixel: the picture follows the pointer,
             // so the window moves by -0.12 across and -0.08 up.
             Drag({100, 100}, {130, 80}, Qt::ShiftModifier);
         },
         {"-1.12", "0.88", "-1.08", "0.94"}},
        {"Shift+Right mirrored",
         {"1", "-1", "1"},
         [] { QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier); },
         {"1.2", "-0.8", "1", "-1.02"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFields(c.start[0], c.start[1], c.start[2]);
        const QImage before = Picture();
        c.step();
        EXPECT_EQ(Fields(), c.fields);
        const QImage after = Picture();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, Headless());
        // The panel's record says the picture is the drawing of its inputs.
        ASSERT_TRUE(Control_Panel->Model().Drawn());
        EXPECT_TRUE(Control_Panel->Model().ShowsDrawingOfInputs());
        // A drag without Shift turns the view a degree a pixel, so an unchanged alfa shows that
        // the Shift drag only panned.
        EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "20");
    }
    EXPECT_TRUE(errors.empty());
}

// Both notches are about the same pixel, so the same point stays fixed. The texts must come back
// exactly, with no rounding residue such as a long run of nines.
TEST_F(SteeringTest, ANotchOutUndoesANotchIn)
{
    SetFields("-1", "1", "-1");
    const QImage design = Picture();
    Wheel({120, 330}, 120);
    ASSERT_NE(Picture(), design);
    Wheel({120, 330}, -120);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"-1", "1", "-1", "1.02"}));
    EXPECT_EQ(Picture(), design);
}

TEST_F(SteeringTest, BeforeAnyStartTheStepsStartFromTheFields)
{
    // With nothing drawn yet there is no shown window to step from; the expected limits are the
    // initial texts moved by a tenth of the width.
    ASSERT_FALSE(Control_Panel->Model().Drawn());
    QTest::keyClick(Draw3D, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Fields(), (std::vector<std::string>{"-1.2", "0.8", "-1", "1.02"}));
    EXPECT_EQ(Picture(), Headless());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SteeringTest, ResetViewGoesBackToTheDesignInputsAndItsPicture)
{
    Control_Panel->PressStart();
    const QImage design = Picture();
    const struct {
        const char* way;
        std::function<void()> press;
    } cases[] = {
        {"Home", [] { QTest::keyClick(Draw3D, Qt::Key_Home); }},
        {"the context menu", [this] { actions->ResetView(); }},
    };
    for (const auto& c : cases) {
        // Zoom, pan and angles are all changed, so a reset that forgot one of them would show in
        // the fields or the picture.
        Wheel({40, 60}, 360);
        QTest::keyClick(Draw3D, Qt::Key_Up, Qt::ShiftModifier);
        Control_Panel->SetAngles(75, 10);
        ASSERT_NE(Picture(), design);
        c.press();
        // The upper limit reads 1 here, not the derived 1.02: the reset puts back the design's own
        // text, although the drawing derives its limit afresh.
        EXPECT_EQ(Fields(), (std::vector<std::string>{"-1", "1", "-1", "1"})) << c.way;
        EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "20") << c.way;
        EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "30") << c.way;
        EXPECT_EQ(Picture(), design) << c.way;
    }
    EXPECT_TRUE(errors.empty());
}

// Zooming on and on, in about a point off the surface and out about a
// corner: the steps stop where the next one would end in an arithmetic
// error, which is then neither reported nor drawn.
TEST_F(SteeringTest, AStepThatWouldFailIsNotTaken)
{
    // In the second case x2 goes from 1.1e308 to 1.375e308, which is taken. The next step would
    // make it 1.71875e308, still a double, but the upper y limit would be about 1.83e308, past the
    // largest one.
    const struct {
        const char* what;
        const char* start[3];
        int notches;
        QPoint at;
        const char* error;
    } cases[] = {
        // In: the pixels of the surface leave the 32-bit range.
        {"in", {"3", "3.002", "3"}, 1, {499, 0}, "Invalid floating point operation."},
        // Out: the derived upper limit grows past the largest double.
        {"out", {"0", "1.1e308", "1e307"}, -1, {0, 504}, "Floating point overflow."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetFields(c.start[0], c.start[1], c.start[2]);
        ASSERT_TRUE(errors.empty());
        int taken = 0;
        std::vector<std::string> last = Fields();
        // Unchanged fields mean the step was refused. The bound only keeps the loop finite, and
        // the check below that fewer than 2000 steps were taken proves it ended by a refusal.
        for (int i = 0; i < 2000; ++i) {
            Wheel(c.at, 120 * c.notches);
            if (Fields() == last)
                break;
            last = Fields();
            ++taken;
        }
        EXPECT_GT(taken, 0);
        EXPECT_LT(taken, 2000);
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(Control_Panel->Model().ShowsDrawingOfInputs());
        EXPECT_EQ(Picture(), Headless());

        // The step refused would indeed have failed.
        core::ShownView window = *Control_Panel->Model().Drawn();
        window.y2 = core::UpperY(window.x1, window.x2, window.y1, 500, 505);
        const std::optional<core::WindowTexts> next =
            core::Zoomed(window, c.notches, c.at.x(), c.at.y(), 500, 505);
        // The zoom itself still yields texts; it is drawing them that fails, so the trial below
        // has to go as far as the drawing.
        ASSERT_TRUE(next);
        core::Inputs inputs = Control_Panel->Texts();
        inputs.x1 = next->x1;
        inputs.x2 = next->x2;
        inputs.y1 = next->y1;
        inputs.fieldsLeft = true;
        core::OwnedPicture trial(500, 505);
        EXPECT_EQ(core::DrawAsTyped(trial, inputs, {}), c.error);
    }
}

TEST_F(SteeringTest, NoStepIsTakenWhileTheAnglesCannotBeDrawn)
{
    Control_Panel->PressStart();
    // Setting the text draws at once and records the one error. The steps that follow must neither
    // add a second nor touch the fields or the picture.
    Control_Panel->SpinEditAlfa->SetText("0");
    ASSERT_EQ(errors.size(), 1u);
    const std::vector<std::string> fields = Fields();
    const QImage shown = Picture();
    Wheel({250, 250}, 120);
    QTest::keyClick(Draw3D, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(Draw3D, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Fields(), fields);
    EXPECT_EQ(Picture(), shown);
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
