// Turning the view with the mouse, the context menu, and bringing the control
// panel back.
#include "app_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/inputs.h"
#include "core/plotter.h"
#include "file_helpers.h"
#include "pictures/axes_figure.h"
#include "pictures/axes_picture.h"
#include "pictures/picture_file.h"
#include "pictures/picture_file_probe.h"
#include "tests/support/pixels.h"
#include "windows/axes_overlay.h"
#include "windows/viewer_actions.h"

namespace {

// Sends key, mouse and context-menu events to the running windows and checks what follows in the
// fields, the bitmap, the clipboard, the printed page and the menus. The fixture presses Start, so
// each of its tests begins with a finished drawing. WatchMenu handles menus that block their
// opener, and PageOf turns printed PDF files back into pixels. What is shown is compared with a
// picture the core or the axes pen makes separately. Tests that send keys to the view window first
// make it active, and tests that expect errors look at the shared list of errors.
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
    MenuSeen seen;
    QTimer timer;
    timer.setSingleShot(true);
    // The handler captures locals by reference, which holds because the timer is a local too and
    // is stopped before the function returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // With no popup open the handler leaves the result as it was, so `opened` stays false.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.opened = true;
        for (QAction* action : menu->actions()) {
            seen.items.push_back(action->text().toStdString() + "\t" +
                                 action->shortcut().toString().toStdString());
            seen.keysShown = seen.keysShown && action->isShortcutVisibleInContextMenu();
            // Only marks the item as current; the Return key below is what triggers it, along the
            // same path a user takes.
            if (choose && action->text() == choose)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, choose ? Qt::Key_Return : Qt::Key_Escape);
    });
    // Started before `open`, because an open menu runs its own event loop and the call does not
    // return until the menu closes. The timer fires inside that loop.
    timer.start(0);
    open();
    // If no menu opened, the timer may still be pending; stopping it keeps it from acting on a
    // popup opened later.
    timer.stop();
    return seen;
}

// An item without a key ends in a bare tab, and a separator, having neither text nor key, is a tab
// alone. The order counts, as the whole list is compared.
const std::vector<std::string> kMenuItems = {"Save Picture As...\tCtrl+S",
                                              "Copy Picture\tCtrl+C",
                                              "Print...\tCtrl+P",
                                              "\t",
                                              "Show Axes\t",
                                              "Reset View\tHome",
                                              "Visibility\t",
                                              "Show Control Panel\tF9",
                                              "\t",
                                              "Help\tF1",
                                              "About Palvoran\t"};

class ViewerActionsTest : public AppTest {
protected:
    // Start is pressed by a real click, so the tests begin with the default inputs drawn and
    // nothing else changed.
    void SetUp() override
    {
        AppTest::SetUp();
        QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    }
    // Fills the bitmap with a colour that stands for "not drawn since", which Redrawn then looks
    // for in the top left pixel. Mark has to be called after any field change that draws by
    // itself, or that drawing is lost under the mark.
    static void Mark() { Draw3D->ClearImage(1, 2, 3); }
    static bool Redrawn() { return PixelAt(Draw3D->Image->Picture().Bitmap(), 0, 0) != tk::TRgb{1, 2, 3}; }
};

// The move is 7 pixels right and 4 up from (100, 100), so alfa goes from 20 to 27 and beta from 30
// to 26: right raises alfa, up lowers beta.
TEST_F(ViewerActionsTest, DraggingTurnsBothAnglesOneDegreeAPixel)
{
    QWidget* image = Draw3D->Image;
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(100, 100));
    QMouseEvent move(QEvent::MouseMove, QPointF(107, 96), image->mapToGlobal(QPointF(107, 96)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // Marked between press and move, so the redraw seen below can only come from the move.
    Mark();
    QApplication::sendEvent(image, &move);
    EXPECT_TRUE(Redrawn());
    EXPECT_EQ(Control_Panel->SpinEditAlfa->Text(), "27");
    EXPECT_EQ(Control_Panel->SpinEditBeta->Text(), "26");
    // The field texts and the values used for drawing are separate, so both are checked.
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
    // The range is 1 to 89: 85 + 10 stops at 89 and 3 - 10 at 1. An empty field counts as 1, so a
    // move of 4 gives 5. A typed 120, outside the range, comes back to 89.
    const Case cases[] = {
        {"85", "30", 10, 0, "89", "30"}, {"3", "30", -10, 0, "1", "30"},  {"20", "88", 0, 400, "20", "89"},
        {"", "30", 4, 0, "5", "30"},     {"120", "30", 1, 0, "89", "30"},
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
    // With alfa at its upper end and beta at its lower, the move (5, -5) is cut back to no change
    // at all. The mark comes after both texts are set, as setting them may draw.
    Control_Panel->SpinEditAlfa->SetText("89");
    Control_Panel->SpinEditBeta->SetText("1");
    Mark();
    actions->Turn(5, -5);
    actions->Turn(0, 0);
    EXPECT_FALSE(Redrawn());
}

TEST_F(ViewerActionsTest, ShowControlPanelBringsBackAClosedPanel)
{
    // Closing the panel only has to hide it; the view window stays open, and the panel is the same
    // object afterwards.
    Control_Panel->close();
    ASSERT_FALSE(Control_Panel->Visible());
    actions->ShowControlPanel();
    EXPECT_TRUE(Control_Panel->Visible());
    EXPECT_TRUE(Draw3D->Visible());
}

TEST_F(ViewerActionsTest, TheKeyboardAndTheRightButtonOpenTheContextMenu)
{
    QWidget* image = Draw3D->Image;
    // The keyboard request carries a position in the window as well as on the screen, and the
    // centre serves for both.
    const QPoint centre = Draw3D->rect().center();
    // The four ways have to give one and the same menu. The last two send the context-menu event
    // directly, one to the window and one to the picture inside it.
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
             QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(40, 50),
                                 image->mapToGlobal(QPoint(40, 50)));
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

// Only Shift+F10 and the Menu key may open the menu, so F10 is tried alone and with Ctrl.
TEST_F(ViewerActionsTest, OtherKeysAndOtherWindowsOpenNoMenu)
{
    ASSERT_TRUE(Activate(Draw3D));
    EXPECT_FALSE(WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_F10); }).opened);
    EXPECT_FALSE(WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_F10, Qt::ControlModifier); }).opened);
    // The view window is still the active one: the menu keys would work.
    ASSERT_EQ(QApplication::activeWindow(), Draw3D);
    // The keys belong to the view window.
    ASSERT_TRUE(Activate(Control_Panel));
    // Keys are sent to the widget that has the focus, as a real key press would be. The assertion
    // below matters because a key click needs an existing widget.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(WatchMenu([&] { QTest::keyClick(focus, Qt::Key_Menu); }).opened);
    EXPECT_FALSE(WatchMenu([&] { QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier); }).opened);
}

TEST_F(ViewerActionsTest, F9AndTheMenuItemBringBackTheClosedPanel)
{
    // The second way opens the menu by key and picks the item by its text, so it also checks that
    // the item is wired to the same action.
    const struct {
        const char* way;
        std::function<void()> press;
    } cases[] = {
        {"F9", [] { QTest::keyClick(Draw3D, Qt::Key_F9); }},
        {"menu item", [] { WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Show Control Panel"); }},
    };
    for (const auto& c : cases) {
        // Closed again for each way, since the way before has just brought the panel back.
        Control_Panel->close();
        ASSERT_FALSE(Control_Panel->Visible());
        ASSERT_TRUE(Activate(Draw3D));
        c.press();
        EXPECT_TRUE(Control_Panel->Visible()) << c.way;
        // Being visible is not enough: the panel also has to come to the front and take the
        // keyboard.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Control_Panel)) << c.way;
        EXPECT_TRUE(Draw3D->Visible()) << c.way;
    }
}

TEST_F(ViewerActionsTest, F9BringsBackAPanelMinimisedOnItsOwn)
{
    ASSERT_TRUE(Activate(Draw3D));
    // Minimised is not the same as closed: the window still counts as shown, so bringing it back
    // has to undo the minimised state as well.
    Control_Panel->showMinimized();
    ASSERT_TRUE(Control_Panel->isMinimized());
    QTest::keyClick(Draw3D, Qt::Key_F9);
    EXPECT_FALSE(Control_Panel->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Control_Panel));
    EXPECT_FALSE(Draw3D->isMinimized());
}

TEST_F(ViewerActionsTest, CopyPutsEveryPixelOnTheClipboard)
{
    const struct {
        const char* way;
        std::function<void()> press;
    } cases[] = {
        {"Ctrl+C", [] { QTest::keyClick(Draw3D, Qt::Key_C, Qt::ControlModifier); }},
        {"menu item", [] { WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Copy Picture"); }},
    };
    for (const auto& c : cases) {
        // Cleared for each way, or the picture copied by the first would let the second pass
        // without copying anything.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(Activate(Draw3D));
        c.press();
        // Converted to the format of the expected picture, because QImage's comparison takes the
        // pixel format into account.
        const QImage copied = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
        EXPECT_EQ(copied, Picture()) << c.way;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerActionsTest, TheVectorPictureIsTheOneShownOrNone)
{
    // After Start the drawing's paths are the picture shown.
    const std::optional<VectorPicture> shown = actions->ShownVectorPicture();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->paths.size(), 106u);
    // Leaving a field derives a new upper limit but draws nothing: the
    // fields no longer make the picture shown.
    Control_Panel->EditX1->SetText("-2");
    Control_Panel->SetY2(Control_Panel->EditX1);
    EXPECT_FALSE(actions->ShownVectorPicture());
    // A drawing that an error cut short has no vector picture either.
    Control_Panel->EditX1->SetText("-1");
    Control_Panel->SpinEditAlfa->SetText("0");
    ASSERT_FALSE(errors.empty());
    EXPECT_FALSE(actions->ShownVectorPicture());
}

// The page as a picture (pdftoppm, 72 dots an inch: one dot a point).
QImage PageOf(const QString& pdf, const QString& dir)
{
    QProcess rasterise;
    // With -singlefile the output is page.png, without a page number in the name, which is what
    // the load below expects.
    rasterise.start("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, dir + "/page"});
    // A null image covers a program that did not start, one that ran past 30 seconds and one that
    // failed; callers have to check for it.
    if (!rasterise.waitForFinished(30000) || rasterise.exitCode() != 0)
        return QImage();
    return QImage(dir + "/page.png").convertToFormat(QImage::Format_RGB888);
}

// The smallest rectangle around the pixels that are not pure white. An all-white image gives an
// empty rectangle, and the first pixel found replaces it, since uniting with an empty QRect yields
// the other one.
QRect Inked(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ViewerActionsTest, PrintingFitsThePictureToThePageCentred)
{
    const QImage picture = Picture();
    // The box is measured inside the 500 x 505 picture and later scaled, because the drawing need
    // not reach the picture's edges.
    const QRect drawn = Inked(picture);
    // The order matters: the vector pass needs the fields as drawn, and the raster pass changes
    // them and does not put them back.
    for (const bool vector : {true, false}) {
        if (!vector) {
            // Fields changed since the drawing: the bitmap is printed instead.
            Control_Panel->EditX1->SetText("-2");
            Control_Panel->SetY2(Control_Panel->EditX1);
        }
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("print.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        // On an A4 page of 595 x 842 points these margins leave 555 x 782, the area used in the
        // sums below.
        printer.setPageMargins(QMarginsF(20, 30, 20, 30), QPageLayout::Point);
        actions->PrintTo(printer);
        const QImage page = PageOf(dir.filePath("print.pdf"), dir.path());
        ASSERT_FALSE(page.isNull()) << "no page printed (is pdftoppm installed?)";
        ASSERT_EQ(page.size(), QSize(595, 842));
        // The printable area is 555 x 782 points; the picture, 500 x 505
        // pixels, fills its width, centred in it.
        const double scale = 555.0 / 500;
        const double top = 30 + (782 - 505 * scale) / 2;
        const QRect expected(qRound(20 + drawn.left() * scale), qRound(top + drawn.top() * scale),
                             qRound(drawn.width() * scale), qRound(drawn.height() * scale));
        const QRect inked = Inked(page);
        // The edges may differ by up to 3 dots, since rounding and the smoothing of lines shift
        // the outermost inked pixel.
        for (const auto& [got, want] : {std::pair{inked.left(), expected.left()},
                                        {inked.top(), expected.top()},
                                        {inked.right(), expected.right()},
                                        {inked.bottom(), expected.bottom()}})
            EXPECT_NEAR(got, want, 3) << (vector ? "vector" : "raster") << ": inked " << inked.x() << ","
                                      << inked.y() << " " << inked.width() << "x" << inked.height();
        // Mesh and border colours reach the page.
        bool mesh = false;
        bool green = false;
        for (int y = inked.top(); y <= inked.bottom(); ++y)
            for (int x = inked.left(); x <= inked.right(); ++x) {
                mesh = mesh || page.pixel(x, y) == qRgb(200, 0, 0);
                green = green || page.pixel(x, y) == qRgb(0, 128, 0);
            }
        EXPECT_TRUE(mesh && green) << (vector ? "vector" : "raster");
    }
    EXPECT_TRUE(errors.empty());
}

// A page printed to a PDF file is written as every picture file: a failure
// is reported with its cause, and no broken file is left behind.
TEST_F(ViewerActionsTest, PrintingToAFileThatCannotBeWrittenIsReportedAndLeavesNoFile)
{
    QTemporaryDir dir;
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    // Makes a new printer for each path, so no state of a failed job is carried into the next one.
    const auto print = [this](const std::string& path) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFile::decodeName(path.c_str()));
        actions->PrintTo(printer);
    };

    // A full device behind a link: written into as a stream, where the
    // write fails for real.
    const std::string device = FullDevice(base);
    if (!device.empty()) {
        const std::string link = base + "/device.pdf";
        ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        print(link);
        EXPECT_EQ(errors, std::vector<std::string>{"cannot write '" + link + "': No space left on device."});
        // Emptied so that the next comparison sees only the errors of its own step.
        errors.clear();
        unlink(link.c_str());
        // The device is removed only if its path begins with the test's own folder; one that lives
        // elsewhere in the system must stay.
        if (device.rfind(base, 0) == 0)
            unlink(device.c_str());
    }

    // A disk that fills up, new file and old.
    Put(base + "/old.pdf", "old");
    // Keeps a copy of the table of file calls, which is shared by the whole process. The
    // replacement behaves like write on a full disk, with -1 and ENOSPC.
    const PictureFileCalls saved = PictureFileCallsForTesting();
    PictureFileCallsForTesting().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    print(base + "/new.pdf");
    print(base + "/old.pdf");
    // Put back before anything is checked, so that the later print and the tests that follow write
    // for real again.
    PictureFileCallsForTesting() = saved;
    EXPECT_EQ(errors,
              (std::vector<std::string>{"cannot write '" + base + "/new.pdf': No space left on device.",
                                        "cannot write '" + base + "/old.pdf': No space left on device."}));
    // Neither new.pdf nor a temporary file may remain, and the link was removed above, so old.pdf
    // has to be alone.
    EXPECT_EQ(Names(base), std::set<std::string>{"old.pdf"});
    EXPECT_TRUE(Slurp(base + "/old.pdf") == "old") << "the old file was changed";
    errors.clear();

    // Where it fits, the whole file.
    print(base + "/old.pdf");
    EXPECT_TRUE(errors.empty());
    const std::string page = Slurp(base + "/old.pdf");
    EXPECT_EQ(page.substr(0, 5), "%PDF-");
    // A PDF ends with this marker, so a file cut short would not pass, even with the right
    // beginning.
    EXPECT_EQ(page.substr(page.size() - 6), "%%EOF\n");
    EXPECT_EQ(Names(base), std::set<std::string>{"old.pdf"});
}

// Each choice under "Visibility" redraws the picture shown as the core
// draws its inputs in that view; "See-through" brings the first picture back.
TEST_F(ViewerActionsTest, VisibilityChoiceRedrawsInThatView)
{
    const QImage first = Picture();
    // See-through comes last, because the final check expects the first picture back after the
    // other two views.
    const std::pair<const char*, core::Visibility> choices[] = {
        {"Hidden dashed", core::Visibility::HiddenDashed},
        {"Hidden removed", core::Visibility::HiddenRemoved},
        {"See-through", core::Visibility::SeeThrough},
    };
    for (const auto& [text, visibility] : choices) {
        QAction* chosen = nullptr;
        // Looks through the actions of submenus too, as findChildren searches the whole tree of
        // children; the action is found by its text.
        for (QAction* action : actions->findChildren<QAction*>())
            if (action->text() == text)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << text;
        chosen->trigger();
        EXPECT_TRUE(chosen->isChecked()) << text;
        EXPECT_EQ(Control_Panel->Model().Options().visibility, visibility) << text;
        core::OwnedPicture expected(core::kPictureWidth, core::kPictureHeight);
        // The options are taken from the panel's record after the choice, so the expected picture
        // is drawn in the view just chosen.
        EXPECT_EQ(core::DrawAsTyped(expected, Control_Panel->Texts(), Control_Panel->Model().Options()), "");
        const tk::TBitmap& shown = Draw3D->Image->Picture().Bitmap();
        for (int row = 0; row < core::kPictureHeight; ++row)
            ASSERT_EQ(
                std::memcmp(shown.ScanLine(row), expected.Bitmap().ScanLine(row), 3 * core::kPictureWidth), 0)
                << text << " row " << row;
        if (visibility != core::Visibility::SeeThrough) {
            EXPECT_NE(Picture(), first) << text;
        }
    }
    EXPECT_EQ(Picture(), first);
}

// Finds a visible top-level window by its object name and returns null if there is none. A second
// match fails the test, so a call can serve as a check that only one exists; closed windows are
// not counted.
QWidget* TopLevel(const char* name)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) {
            EXPECT_EQ(found, nullptr) << "two windows named " << name;
            found = w;
        }
    return found;
}

TEST_F(ViewerActionsTest, F1AndTheMenuShowHelpAndAboutShowsVersionAndLicence)
{
    ASSERT_TRUE(Activate(Draw3D));
    QTest::keyClick(Draw3D, Qt::Key_F1);
    QWidget* help = TopLevel("help");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->windowTitle(), "Palvoran Help");
    // The help is compared as plain text, so the words count and the markup does not.
    const QString text = help->findChild<QTextBrowser*>("helpText")->toPlainText();
    for (const char* item : {"drag with the left mouse button", "Ctrl+S", "Ctrl+C", "Ctrl+P", "Show Axes",
                             "F9", "Shift+F10", "F1", "About Palvoran"})
        EXPECT_TRUE(text.contains(item)) << item;
    // The user guide's links are words here.
    EXPECT_FALSE(text.contains("]("));
    EXPECT_TRUE(text.contains("see Picture files in the user guide"));
    // Asked again, the same window comes to the front.
    help->close();
    // Lets the close take full effect before the help is asked for again.
    QApplication::processEvents();
    ASSERT_TRUE(Activate(Draw3D));
    WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Help");
    ASSERT_NE(TopLevel("help"), nullptr);
    // Asked for while the help is already open; the call below is there for its check that no
    // second window appeared.
    actions->ShowHelp();
    TopLevel("help");

    ASSERT_TRUE(Activate(Draw3D));
    WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "About Palvoran");
    QWidget* about = TopLevel("about");
    ASSERT_NE(about, nullptr);
    const QString version = about->findChild<QLabel*>("version")->text();
    // Only the form of the version is checked, three numbers with dots, so a new release does not
    // break the test.
    EXPECT_TRUE(QRegularExpression("Palvoran \\d+\\.\\d+\\.\\d+").match(version).hasMatch())
        << version.toStdString();
    const QString licence = about->findChild<QPlainTextEdit*>("licence")->toPlainText();
    EXPECT_TRUE(licence.startsWith("MIT License"));
    EXPECT_TRUE(licence.contains("Palvoran developers"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerActionsTest, AxesAreOffAtFirstAndNeverDrawnIntoTheBitmap)
{
    const QImage before = Picture();
    EXPECT_FALSE(actions->AxesShown());
    ASSERT_TRUE(Activate(Draw3D));
    // Off: the window shows the bitmap and nothing else.
    EXPECT_EQ(Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888), before);

    WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Show Axes");
    ASSERT_TRUE(actions->AxesShown());
    // A grab of the widget includes what is painted over the bitmap, whereas Picture reads the
    // bitmap alone. The pair of checks below rests on that difference.
    const QImage shown = Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_NE(shown, before);
    EXPECT_EQ(Picture(), before);
    // A redraw keeps them over the new picture, still outside the bitmap.
    Control_Panel->SpinEditAlfa->SetText("40");
    const QImage turned = Picture();
    EXPECT_NE(turned, before);
    for (int y = 0; y < turned.height(); ++y)
        for (int x = 0; x < turned.width(); ++x)
            ASSERT_NE(turned.pixel(x, y), AxesOverlay::Colour().rgb()) << x << ", " << y;

    ASSERT_TRUE(Activate(Draw3D));
    // The same item switches the axes off again, and the window then has to show the turned bitmap
    // with nothing over it.
    WatchMenu([] { QTest::keyClick(Draw3D, Qt::Key_Menu); }, "Show Axes");
    EXPECT_FALSE(actions->AxesShown());
    EXPECT_EQ(Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888), turned);
    EXPECT_TRUE(errors.empty());
}

// The picture with the figure as the pen draws it for every way out.
QImage WithFigure(const QImage& picture, const AxesFigure& figure)
{
    // The pixels are copied into a picture of the core's own kind so that DrawAxes can draw on it.
    // The input stays unchanged and can be compared with the result.
    core::OwnedPicture p(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            core::StorePixel(p.Bitmap().ScanLine(y), x, qRed(c), qGreen(c), qBlue(c));
        }
    DrawAxes(p.Bitmap(), figure);
    return tk::RgbCopyOf(p.Bitmap());
}

// Counts pixels that are clearly blue, leaving room for smoothed edges. The drawing's red (200, 0,
// 0), its green (0, 128, 0) and white all fall outside the limits.
std::size_t BluePixels(const QImage& image)
{
    std::size_t n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > 200 && qRed(c) < 80 && qGreen(c) < 80;
        }
    return n;
}

TEST_F(ViewerActionsTest, TheFigureShownIsTheOneCopySaveAndPrintTake)
{
    const QImage picture = Picture();
    ASSERT_TRUE(Activate(Draw3D));
    // Switched on by a direct call, not through the menu, whose item is tried in the test before.
    actions->ShowAxes(true);
    const std::optional<AxesFigure> figure = actions->ShownAxes();
    ASSERT_TRUE(figure);
    // It states the drawing: the design's angles and window, with the
    // upper y the drawing derived (the field still says "1").
    ASSERT_EQ(figure->labels.size(), 8u);
    // The degree sign is the single byte b0. The space after it is needed: the letter b of "beta"
    // is a hexadecimal digit and would otherwise become part of the escape.
    EXPECT_EQ(figure->labels[6].text, "alfa 20\xb0  beta 30\xb0");
    EXPECT_EQ(figure->labels[7].text, "x -1 .. 1  y -1 .. 1.02");
    const QImage expected = WithFigure(picture, *figure);
    ASSERT_NE(expected, picture);
    // The window shows it (the hidden last column and row aside) ...
    const QImage shown = Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888);
    // The grab can be smaller than the bitmap, so the expected picture is cut to the size of the
    // grab before the comparison.
    EXPECT_EQ(shown, expected.copy(shown.rect()));
    // ... and Copy, a saved raster picture and the printed raster take it.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(Draw3D, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888), expected);
    EXPECT_EQ(actions->ShownImage(), expected);
    // The vector picture: the drawing's paths, then the strokes, the halos
    // and the glyphs.
    const std::optional<VectorPicture> vector = actions->ShownVectorPicture();
    ASSERT_TRUE(vector);
    // The drawing has 106 paths, numbered 0 to 105, so the first path of the figure is number 106.
    // It comes after the drawing and therefore lies on top.
    ASSERT_EQ(vector->paths.size(), 106u + 3);
    EXPECT_EQ(vector->paths[106].runs.size(), 9u);
    EXPECT_EQ(vector->paths[106].colour, kAxesColour);
    // Printed, the page holds the figure's blue; without it, none.
    for (const bool axes : {true, false}) {
        actions->ShowAxes(axes);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("print.pdf"));
        actions->PrintTo(printer);
        const QImage page = PageOf(dir.filePath("print.pdf"), dir.path());
        ASSERT_FALSE(page.isNull());
        if (axes)
            EXPECT_GT(BluePixels(page), 500u);
        else
            EXPECT_EQ(BluePixels(page), 0u);
    }
    EXPECT_EQ(actions->ShownImage(), picture);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ViewerActionsTest, NoFigureStaysOverAPictureThatAnErrorCutShort)
{
    actions->ShowAxes(true);
    ASSERT_TRUE(actions->ShownAxes());
    // Equal x limits: the bitmap is cleared, and the drawing fails.
    Control_Panel->SetWorldWindow("1", "1", "-1");
    Control_Panel->PressStart();
    ASSERT_FALSE(errors.empty());
    // The axes are still switched on, but a failed drawing gives no valid mapping to draw them by,
    // so there is no figure.
    EXPECT_FALSE(actions->ShownAxes());
    const QImage white = Picture();
    const QImage shown = Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(shown, white.copy(shown.rect()));
    EXPECT_EQ(BluePixels(shown), 0u);
    EXPECT_EQ(actions->ShownImage(), white);
    // A sound drawing brings it back.
    Control_Panel->SetWorldWindow("-1", "1", "-1");
    Control_Panel->PressStart();
    // The figure returns without another call to ShowAxes, which shows that the error did not
    // reset the choice.
    EXPECT_TRUE(actions->ShownAxes());
}

TEST_F(ViewerActionsTest, AxesRunAsTheAxonometryMapsTheAxes)
{
    const struct {
        const char* alfa;
        const char* beta;
    } cases[] = {{"20", "30"}, {"75", "10"}, {"45", "80"}};
    for (const auto& c : cases) {
        Control_Panel->SpinEditAlfa->SetText(c.alfa);
        Control_Panel->SpinEditBeta->SetText(c.beta);
        actions->ShowAxes(true);
        // Worked out afresh from the state of the view window, so it belongs to the angles just
        // set.
        const AxesFigure figure = AxesFigureOf(*Draw3D);
        ASSERT_TRUE(figure.valid);
        // The images of the three unit axes in the drawing plane; the length of each is the ratio
        // by which that axis is shortened.
        const Point2D axes[3] = {Draw3D->AxisX, Draw3D->AxisY, Draw3D->AxisZ};
        const QImage shown = Draw3D->Image->grab().toImage().convertToFormat(QImage::Format_RGB888);
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(figure.ratios[k], std::hypot(axes[k].x, axes[k].y));
            // The line leaves the image of the origin along the axis image.
            const QPointF origin(Draw3D->ScaleX * 0 + Draw3D->OffsetX, Draw3D->OffsetY);
            // Pixel rows count downwards while y in the plane points up, hence the minus sign.
            const QPointF direction(Draw3D->ScaleX * axes[k].x, -Draw3D->ScaleY * axes[k].y);
            int blue = 0;
            // Samples about 13 points along the axis, from a tenth of its unit length to nearly
            // three quarters. That keeps clear of the origin, where the lines meet, and of the
            // end.
            for (double t = 0.1; t < 0.75; t += 0.05) {
                const QPoint p = (origin + t * direction).toPoint();
                const QRgb px = shown.pixel(p);
                blue += qBlue(px) > 150 && qRed(px) < 120 && qGreen(px) < 120;
            }
            // At least 10 of the samples have to be bluish, so a few may fall on a neighbouring
            // pixel after rounding.
            EXPECT_GE(blue, 10) << c.alfa << "/" << c.beta << " axis " << k;
        }
        // Three axis images around the origin share the full turn.
        EXPECT_NEAR(figure.angles[0] + figure.angles[1] + figure.angles[2], 360, 1e-9)
            << c.alfa << "/" << c.beta;
    }
    EXPECT_EQ(TwoDecimals(0.935), "0.94");
    // A value that is not a number is written as a dash.
    EXPECT_EQ(TwoDecimals(NAN), "-");
    EXPECT_TRUE(errors.empty());
}

} // namespace
