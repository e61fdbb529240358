// The two windows at start-up, the derived upper y limit, and the end of the program.
#include "tests/support/program_fixture.h"

#include <QLineEdit>
#include <QTimer>

#include "runtime/number_text.h"
#include "tests/support/error_texts.h"
#include <QToolButton>

namespace {

// The panel's design, its fields and buttons, and the two windows.
class ControlPanelForm : public Program {};

TEST_F(ControlPanelForm, StartsWithTheViewWindowAsMainWindow)
{
    EXPECT_EQ(tk::Application->MainForm(), Draw3D);
    EXPECT_EQ(Control_Panel->Caption(), "Palvoran - Control Panel");
    EXPECT_EQ(Draw3D->Caption(), "Orthographical Axonometry of Parametric Plane");
    EXPECT_TRUE(Control_Panel->Visible());
    EXPECT_TRUE(Draw3D->Visible());
    EXPECT_EQ(Draw3D->ClientWidth(), 500);
    EXPECT_EQ(Draw3D->ClientHeight(), 505);
    EXPECT_EQ(Draw3D->Image->Width(), 500);
    EXPECT_EQ(Draw3D->Image->Height(), 505);
    EXPECT_EQ(Draw3D->Image->Picture().Bitmap().Width(), 500);
    EXPECT_EQ(Draw3D->Image->Picture().Bitmap().Height(), 505);
    // The image starts one pixel in from the corner of a panel that is exactly its own size, so
    // its last column and row are cut off: 499 by 504 of its 500 by 505 pixels can show.
    EXPECT_EQ(Draw3D->Image->geometry(), QRect(1, 1, 500, 505));
    EXPECT_EQ(Draw3D->Panel->geometry(), QRect(0, 0, 500, 505));
    EXPECT_EQ(Draw3D->Left(), 350);
    EXPECT_EQ(Draw3D->Top(), 90);
    EXPECT_EQ(Control_Panel->Left(), 42);
    EXPECT_EQ(Control_Panel->Top(), 86);
    EXPECT_TRUE(AllWhite());
}

TEST_F(ControlPanelForm, InitialTextsAndWorldWindow)
{
    EXPECT_EQ(Control_Panel->EditX1->Text(), "-1");
    EXPECT_EQ(Control_Panel->EditX2->Text(), "1");
    EXPECT_EQ(Control_Panel->EditY1->Text(), "-1");
    // This is the design text, not a derived limit; with these inputs, leaving a field would turn
    // it into "1.02".
    EXPECT_EQ(Control_Panel->EditY2->Text(), "1");
    EXPECT_FALSE(Control_Panel->EditY2->Enabled());
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "20");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "30");
    EXPECT_EQ(Control_Panel->Start_Button->Caption(), "Start");
    EXPECT_EQ(Control_Panel->Exit_Button->Caption(), "Exit");
    EXPECT_EQ(Control_Panel->StaticText4->Caption(), "Horizont. angle");
    EXPECT_EQ(Control_Panel->StaticText5->Caption(), "Vertical angle");
    // Nothing is read before the first "Start" or the first leaving of a field.
    EXPECT_EQ(Draw3D->X1, 0);
    EXPECT_EQ(Draw3D->X2, 0);
    EXPECT_EQ(Draw3D->Y1, 0);
    EXPECT_EQ(Draw3D->Y2, 0);
    EXPECT_EQ(Alfa, 0);
    EXPECT_EQ(Beta, 0);
}

TEST_F(ControlPanelForm, ThePanelIsActiveWhenStartUpEnds)
{
    // Activation by the window system arrives asynchronously, so the test waits for it before
    // asking which window is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Control_Panel));
    EXPECT_EQ(QApplication::activeWindow(), Control_Panel);
}

TEST_F(ControlPanelForm, FocusStartsOnStartAndTabVisitsTheInputsInOrder)
{
    // The application has a focus widget only while one of its windows is active, and the key
    // clicks below are sent to that widget.
    ActivatePanel();
    EXPECT_EQ(QApplication::focusWidget(), Control_Panel->Start_Button);
    // One full round that ends back on "Start". EditY2 is disabled, so Tab passes it by, and the
    // spin edits take the focus through their inner editors.
    const std::vector<QWidget*> order = {
        Control_Panel->EditX1,
        Control_Panel->EditX2,
        Control_Panel->EditY1,
        Control_Panel->Exit_Button,
        Control_Panel->SpinEditAlfa->Editor(),
        Control_Panel->SpinEditBeta->Editor(),
        Control_Panel->Start_Button,
    };
    for (QWidget* expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
}

// Typed limits and the upper y text expected from them: y1 + (x2 - x1) * height / width of the
// view window's client area, here 505 / 500 = 1.01, shown with two decimals.
struct Y2Case {
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2Text;
};

TEST_F(ControlPanelForm, LeavingAFieldShowsTheDerivedUpperLimit)
{
    // The first row gives -1 + 2 * 1.01 = 1.02. Reversed x limits are accepted and give 0 - 4 *
    // 1.01 = -4.04. Equal ones leave y1 itself, and -0.001 rounds to zero but keeps its sign.
    const Y2Case cases[] = {
        {"-1", "1", "-1", "1.02"},
        {"0", "1", "0", "1.01"},
        {"2", "-2", "0", "-4.04"},
        {"1", "1", "-0.001", "-0.00"},
    };
    ActivatePanel();
    tk::TEdit* fields[] = {Control_Panel->EditX1, Control_Panel->EditX2, Control_Panel->EditY1};
    for (tk::TEdit* left : fields) {
        for (const Y2Case& c : cases) {
            SCOPED_TRACE(std::string(c.x1) + " " + c.x2 + " " + c.y1);
            // A marker no derivation can produce, so the text checked below must have been written
            // by this very leaving.
            Control_Panel->EditY2->SetText("?");
            Control_Panel->EditX1->SetText(c.x1);
            Control_Panel->EditX2->SetText(c.x2);
            Control_Panel->EditY1->SetText(c.y1);
            // Setting the texts is not enough: the limit is derived when an edit loses the focus,
            // so each of the three edits in turn gets it and gives it up to Exit.
            left->setFocus(Qt::TabFocusReason);
            Control_Panel->Exit_Button->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(Control_Panel->EditY2->Text(), c.y2Text);
            // X1 is read whichever of the three fields was left, not just when it was EditX1.
            EXPECT_EQ(Draw3D->X1, rt::EditNumber(c.x1));
        }
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ControlPanelForm, UpperLimitFollowsTheResizedWindowButTheDrawingTheImage)
{
    ActivatePanel();
    // Only the window widens; the image stays 500 by 505. The field therefore shows -1 + 2 * 505 /
    // 600 = 0.68, while the drawing still computes -1 + 2 * 505 / 500 = 1.02.
    Draw3D->SetClientWidth(600);
    Control_Panel->EditX1->setFocus(Qt::TabFocusReason);
    Control_Panel->Exit_Button->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Control_Panel->EditY2->Text(), "0.68");
    ClickStart();
    EXPECT_EQ(Draw3D->Y2, 1.02);
    // The focus was already on Exit, so pressing "Start" leaves no edit and the shown text is not
    // derived again.
    EXPECT_EQ(Control_Panel->EditY2->Text(), "0.68");
}

TEST_F(ControlPanelForm, ANumberTooLargeIsReportedAndTheFieldKeepsItsValue)
{
    ActivatePanel();
    // A first leaving with good texts stores the limits and "1.02", giving the failed reading
    // below earlier values to preserve.
    Control_Panel->EditX1->setFocus(Qt::TabFocusReason);
    Control_Panel->Exit_Button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Draw3D->X1, -1);
    // Beyond the largest double, about 1.8e308, so reading it overflows.
    Control_Panel->EditX2->SetText("1e309");
    Control_Panel->EditX2->setFocus(Qt::TabFocusReason);
    Control_Panel->Exit_Button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], OverflowReport());
    EXPECT_EQ(captions[0], tk::Application->Title());
    // The stored limit survives, not the typed text; the error also comes before the upper limit
    // is written again.
    EXPECT_EQ(Draw3D->X2, 1);
    EXPECT_EQ(Control_Panel->EditY2->Text(), "1.02");
}

TEST_F(ControlPanelForm, ClosingThePanelOnlyHidesIt)
{
    Control_Panel->close();
    EXPECT_FALSE(Control_Panel->Visible());
    EXPECT_TRUE(Draw3D->Visible());
    EXPECT_TRUE(halts.empty());
}

TEST_F(ControlPanelForm, ClosingTheViewWindowEndsTheLoop)
{
    // Run blocks until the loop ends, so the close is queued beforehand and happens inside the
    // loop.
    QTimer::singleShot(0, [] { Draw3D->close(); });
    // If closing did not end the loop, this would end it after five seconds with 7, and the test
    // would fail instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(tk::Application->Run(), 0);
}

TEST_F(ControlPanelForm, ExitHidesTheViewWindowAndEndsTheProcess)
{
    QTest::mouseClick(Control_Panel->Exit_Button, Qt::LeftButton);
    EXPECT_FALSE(Draw3D->Visible());
    // The test carries on after the click, so the end of the process is observed as a recorded
    // exit code; the count is asserted first because the next line indexes the list.
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0], 0);
}

} // namespace
