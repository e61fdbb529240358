// Turning the view with the mouse, the context menu, and bringing the control
// panel back.
#include "app_fixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "app/viewer_actions.h"
#include "tests/support/pixels.h"

namespace {

// Key tests need the right window active, so callers assert the result. The window is shown first
// because a hidden one cannot become active; the wait then runs the event loop until activation
// arrives, and gives false if it times out.
bool Activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// What a context menu showed: each item as its text, a tab and its key, and
// whether every key was shown.
struct MenuSeen {
    bool opened = false;
    std::vector<std::string> items;
    bool keysShown = true;
};

// Runs `open`; a menu that pops up meanwhile is noted and then closed, by
// choosing the item `choose` if one is given, else by Escape.
MenuSeen WatchMenu(const std::function<void()>& open, const char* choose = nullptr)
{
    // The callback has to be armed before `open` runs, since a menu with its own event loop keeps
    // `open` from returning until it closes. The zero timer fires inside that loop. If no event
    // loop runs during `open`, the callback never runs and `opened` stays false.
    MenuSeen seen;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.opened = true;
        for (QAction* action : menu->actions()) {
            // The key is written in Qt's portable form, so "Ctrl+S" reads the same on every
            // platform.
            seen.items.push_back(action->text().toStdString() + "\t"
                                 + action->shortcut().toString().toStdString());
            // One hidden key makes this false for good. With no items it stays true, so it means
            // something only together with a check of `items`.
            seen.keysShown = seen.keysShown && action->isShortcutVisibleInContextMenu();
            // Making the item active is what lets the Return below trigger it.
            if (choose && action->text() == choose)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, choose ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer.start(0);
    open();
    timer.stop();
    return seen;
}

// Compared as a whole vector, so an added, missing or reordered item fails too.
const std::vector<std::string> kMenuItems = {"Save Picture As...\tCtrl+S", "Show Control Panel\tF9"};

class ViewerActionsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    }
    static void Mark() { Draw3D->ClearImage(1, 2, 3); }
    // Looks only at the top left pixel: it relies on a redraw giving that pixel some colour other
    // than the one Mark fills in.
    static bool Redrawn()
    {
        return PixelAt(Draw3D->Image->Picture().Bitmap(), 0, 0) != tk::TRgb{1, 2, 3};
    }
};

TEST_F(ViewerActionsTest, DraggingTurnsBothAnglesOneDegreeAPixel)
{
    QWidget* image = Draw3D->Image;
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
    // The move is 7 pixels right and 4 up, so 27 and 26 mean a start at 20 and 30: right raises
    // Alfa, up lowers Beta. A move names no button as its cause; the held left button goes in the
    // separate button state.
    QMouseEvent move(QEvent::MouseMove, QPointF(107, 96), image->mapToGlobal(QPointF(107, 96)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Marked after the press, so that only the move can account for a redraw.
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

TEST_F(ViewerActionsTest, TurningStaysWithinTheSpinRange)
{
    struct Case {
        const char* alfa;
        const char* beta;
        int dx, dy;
        const char* alfaAfter;
        const char* betaAfter;
    };
    // Both angles are held to 1..89: 85 + 10 = 95 ends at 89, and 3 - 10 = -7 ends at 1. An empty
    // field counts as 1, so a turn by 4 gives 5. A start beyond the range, 120, also ends at 89.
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

TEST_F(ViewerActionsTest, ADragThatChangesNothingRedrawsNothing)
{
    Control_Panel->SpinEditAlfa->SetText("89");
    Control_Panel->SpinEditBeta->SetText("1");
    Mark();
    // 89 + 5 and 1 - 5 are both cut back to the values already set, so the drag has movement but
    // no effect. The second call has no movement at all.
    actions->Turn(5, -5);
    actions->Turn(0, 0);
    EXPECT_FALSE(Redrawn());
}

TEST_F(ViewerActionsTest, ShowControlPanelBringsBackAClosedPanel)
{
    Control_Panel->close();
    ASSERT_FALSE(Control_Panel->Visible());
    actions->ShowControlPanel();
    EXPECT_TRUE(Control_Panel->Visible());
    EXPECT_TRUE(Draw3D->Visible());
}

TEST_F(ViewerActionsTest, TheKeyboardAndTheRightButtonOpenTheContextMenu)
{
    QWidget* image = Draw3D->Image;
    const QPoint centre = Draw3D->rect().center();
    const struct {
        const char* way;
        std::function<void()> open;
    } cases[] = {
        {"Menu key", [] { QTest::keyClick(Draw3D, Qt::Key_Menu); }},
        {"Shift+F10", [] { QTest::keyClick(Draw3D, Qt::Key_F10, Qt::ShiftModifier); }},
        // What the X11 platform makes of the Menu key, before the key itself.
        {"the platform's keyboard request",
         [&] {
             QContextMenuEvent e(QContextMenuEvent::Keyboard, centre, Draw3D->mapToGlobal(centre));
             QApplication::sendEvent(Draw3D, &e);
         }},
        {"right button on the picture",
         [&] {
             // Sent to the picture, not the window as in the other cases, because that is the
             // widget under the pointer.
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(40, 50), image->mapToGlobal(QPoint(40, 50)));
             QApplication::sendEvent(image, &e);
         }},
    };
    for (const auto& c : cases) {
        // The offscreen platform leaves no window active when a menu closes.
        ASSERT_TRUE(Activate(Draw3D));
        const MenuSeen seen = WatchMenu(c.open);
        EXPECT_TRUE(seen.opened) << c.way;
        EXPECT_EQ(seen.items, kMenuItems) << c.way;
        EXPECT_TRUE(seen.keysShown) << c.way;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerActionsTest, OtherKeysAndOtherWindowsOpenNoMenu)
{
    ASSERT_TRUE(Activate(Draw3D));
    EXPECT_FALSE(WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_F10); }).opened);
    EXPECT_FALSE(WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_F10, Qt::ControlModifier); }).opened);
    // The view window is still the active one: the menu keys would work.
    ASSERT_EQ(QApplication::activeWindow(), Draw3D);
    // The keys belong to the view window.
    ASSERT_TRUE(Activate(Control_Panel));
    // Keys are sent to the widget that has the focus, where real typing would arrive.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(WatchMenu([&] { QTest::keyClick(focus, Qt::Key_Menu); }).opened);
    EXPECT_FALSE(WatchMenu([&] { QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier); }).opened);
}

TEST_F(ViewerActionsTest, F9AndTheMenuItemBringBackTheClosedPanel)
{
    const struct {
        const char* way;
        std::function<void()> press;
    } cases[] = {
        {"F9", [] { QTest::keyClick(Draw3D, Qt::Key_F9); }},
        {"menu item", [] { WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Show Control Panel"); }},
    };
    for (const auto& c : cases) {
        Control_Panel->close();
        ASSERT_FALSE(Control_Panel->Visible());
        ASSERT_TRUE(Activate(Draw3D));
        c.press();
        EXPECT_TRUE(Control_Panel->Visible()) << c.way;
        EXPECT_TRUE(QTest::qWaitForWindowActive(Control_Panel)) << c.way;
        EXPECT_TRUE(Draw3D->Visible()) << c.way;
    }
}

} // namespace
