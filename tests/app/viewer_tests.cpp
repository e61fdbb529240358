// Turning the view with the mouse and bringing the control panel back.
#include "app_fixture.h"

#include "app/viewer_actions.h"

namespace {

class ViewerTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        actions = new ViewerActions(*Draw3D, *Control_Panel);
        QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    }
    static void Mark() { Draw3D->ClearImage(1, 2, 3); }
    static bool Redrawn() { return Draw3D->Image->Picture().Bitmap().ScanLine(0)[0] != 3; }
    ViewerActions* actions = nullptr;
};

TEST_F(ViewerTest, DraggingTurnsBothAnglesOneDegreeAPixel)
{
    QWidget* image = Draw3D->Image;
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(107, 96), image->mapToGlobal(QPointF(107, 96)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    Mark();
    QApplication::sendEvent(image, &move);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "27");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "26");
    EXPECT_EQ(Alfa, 27);
    EXPECT_EQ(Beta, 26);
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(107, 96));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerTest, TurningStaysWithinTheSpinRange)
{
    struct Case {
        const char* alfa;
        const char* beta;
        int dx, dy;
        const char* alfaAfter;
        const char* betaAfter;
    };
    const Case cases[] = {
        {"85", "30", 10, 0, "89", "30"},
        {"3", "30", -10, 0, "1", "30"},
        {"20", "88", 0, 400, "20", "89"},
        {"", "30", 4, 0, "5", "30"},
        {"120", "30", 1, 0, "89", "30"},
    };
    for (const Case& c : cases) {
        Control_Panel->SpinEditAlfa->SetText(c.alfa);
        Control_Panel->SpinEditBeta->SetText(c.beta);
        actions->Turn(c.dx, c.dy);
        EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), c.alfaAfter) << c.alfa << " + " << c.dx;
        EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), c.betaAfter) << c.beta << " + " << c.dy;
    }
}

TEST_F(ViewerTest, ADragThatChangesNothingRedrawsNothing)
{
    Control_Panel->SpinEditAlfa->SetText("89");
    Control_Panel->SpinEditBeta->SetText("1");
    Mark();
    actions->Turn(5, -5);
    actions->Turn(0, 0);
    EXPECT_FALSE(Redrawn());
}

TEST_F(ViewerTest, ShowControlPanelBringsBackAClosedPanel)
{
    Control_Panel->close();
    ASSERT_FALSE(Control_Panel->Visible());
    actions->ShowControlPanel();
    EXPECT_TRUE(Control_Panel->Visible());
    EXPECT_TRUE(Draw3D->Visible());
}

} // namespace
