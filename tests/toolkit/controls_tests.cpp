// Edits, labels, panels and the image control, and how long the fields
// (the spin edit's too) keep their undo history.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_form.h"
#include "tests/support/error_texts.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"
#include "toolkit/spinedit.h"

namespace {

using tktest::HostForm;
using tktest::ShowsTheStart;
using tktest::ToolkitTest;

class TEditExit : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        tk::Application->CreateForm(form);
        first = new tk::TEdit(form);
        second = new tk::TEdit(form);
        button = new tk::TButton(form);
        tk::SetBounds(first, 10, 10, 60, 21);
        tk::SetBounds(second, 10, 40, 60, 21);
        tk::SetBounds(button, 10, 70, 60, 21);
        first->OnExit = [this](QObject* sender) { exits.push_back(sender); };
        ASSERT_TRUE(Activate(form));
    }

    HostForm* form = nullptr;
    tk::TEdit* first = nullptr;
    tk::TEdit* second = nullptr;
    tk::TButton* button = nullptr;
    std::vector<QObject*> exits;
};

TEST_F(TEditExit, FiresWhenTheFocusMovesToAnotherControl)
{
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    second->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0], first);

    // By the Tab key, and by a click on a button.
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
    EXPECT_EQ(exits.size(), 2u);

    first->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(exits.size(), 3u);
}

TEST_F(TEditExit, DoesNotFireWhenTheWindowMerelyLosesActivation)
{
    HostForm* elsewhere = nullptr;
    tk::Application->CreateForm(elsewhere);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Activate(elsewhere));
    EXPECT_TRUE(exits.empty());

    // Back in the window the edit still has the focus; leaving it now counts.
    ASSERT_TRUE(Activate(form));
    EXPECT_EQ(QApplication::focusWidget(), first);
    second->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits.size(), 1u);
}

TEST_F(TEditExit, ADisabledEditTakesNeitherFocusNorTyping)
{
    second->SetText("1");
    second->SetEnabled(false);
    EXPECT_FALSE(second->Enabled());
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus()); // the disabled edit is skipped
    second->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(second->hasFocus());
    QTest::keyClicks(second, "23");
    EXPECT_EQ(second->Text(), "1");

    // Its text can still be set by the program.
    second->SetText("1.02");
    EXPECT_EQ(second->Text(), "1.02");
}

// The button on the same form.
class TButtonEnter : public TEditExit {};

TEST_F(TButtonEnter, EnterPressesTheFocusedButtonAsSpaceDoes)
{
    int clicks = 0;
    button->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, 1},
        {Qt::Key_Enter, Qt::KeypadModifier, 1},
        {Qt::Key_Return, Qt::ShiftModifier, 1},
        {Qt::Key_Space, Qt::NoModifier, 1},
        // With Ctrl, Alt or Meta Enter is left to shortcuts.
        {Qt::Key_Return, Qt::ControlModifier, 0},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::AltModifier, 0},
        {Qt::Key_Return, Qt::MetaModifier, 0},
        {Qt::Key_A, Qt::NoModifier, 0},
    };
    button->setFocus(Qt::TabFocusReason);
    for (const auto& c : cases) {
        clicks = 0;
        QTest::keyClick(button, c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks) << QKeySequence(c.key | c.modifiers).toString().toStdString();
        EXPECT_TRUE(button->hasFocus());
    }

    // Enter in an edit presses no button.
    clicks = 0;
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(clicks, 0);
}

TEST_F(TButtonEnter, AnErrorOfTheButtonPressedByEnterIsReported)
{
    button->OnClick = [](QObject*) { throw rt::EZeroDivide(); };
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, ZeroDivideReport());
}

// ---------------------------------------------------------------------------
// Long texts: a field that is not being edited shows the start of its text.

class TEditLongText : public TEditExit {
protected:
    void SetUp() override
    {
        TEditExit::SetUp();
        // As the control panel's narrow fields are.
        for (tk::TEdit* edit : {first, second}) {
            edit->setFont(tk::SansSerif(10));
            edit->resize(39, 21);
        }
    }
};

TEST_F(TEditLongText, ADisabledFieldShowsTheStartOfWhatItIsGiven)
{
    second->SetEnabled(false);
    for (const char* text : {" 1.0E+0040", " 1.8E+0308", "-123456789012.00"}) {
        second->SetText(text);
        EXPECT_TRUE(ShowsTheStart(second, 4));
    }
}

TEST_F(TEditLongText, AFieldShowsTheStartOnceItIsLeft)
{
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(first, "1234567890123");
    // Being edited it behaves as usual: the cursor, and with it the view,
    // at the end of what was typed.
    EXPECT_EQ(first->cursorPosition(), 13);
    EXPECT_FALSE(ShowsTheStart(first, 3));

    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(ShowsTheStart(first, 3));

    // Set while another control has the focus.
    first->SetText("9876543210987");
    EXPECT_TRUE(ShowsTheStart(first, 3));
}

TEST_F(TEditLongText, AFieldKeepsItsPlaceWhileItsWindowIsInactive)
{
    HostForm* elsewhere = nullptr;
    tk::Application->CreateForm(elsewhere);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(first, "1234567890123");
    QTest::keyClick(first, Qt::Key_Left);

    // Still the field being edited: typing goes on where it stopped.
    ASSERT_TRUE(Activate(elsewhere));
    ASSERT_TRUE(Activate(form));
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClicks(first, "x");
    EXPECT_EQ(first->Text(), "123456789012x3");

    // Also after the program has set its text meanwhile.
    ASSERT_TRUE(Activate(elsewhere));
    first->SetText("1234567890123");
    ASSERT_TRUE(Activate(form));
    QTest::keyClicks(first, "y");
    EXPECT_EQ(first->Text(), "1234567890123y");
}

TEST(TStaticText, TakesNoFocusAndUsesTheGivenCharacterHeight)
{
    QWidget parent;
    tk::TStaticText label(&parent);
    label.SetCaption("Projection");
    label.SetFontPixelHeight(15);
    EXPECT_EQ(label.Caption(), "Projection");
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label.font().pixelSize(), 15);
    EXPECT_EQ(tk::SansSerif(10).pixelSize(), 10);
    EXPECT_EQ(tk::SansSerif(10).styleHint(), QFont::SansSerif);
}

// ---------------------------------------------------------------------------
// Panel and image as the view window uses them

TEST(SetAlign, ClientAlignedControlsFillTheirParentAndFollowIt)
{
    QWidget window;
    window.resize(500, 500);
    tk::TPanel panel(&window);
    tk::SetBounds(&panel, 0, 0, 500, 500);
    panel.SetAlign(tk::TAlign::alClient);
    tk::TImage image(&panel);
    tk::SetBounds(&image, 1, 1, 498, 498);
    image.SetAlign(tk::TAlign::alClient);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(panel.frameStyle(), QFrame::Panel | QFrame::Raised);
    EXPECT_EQ(panel.lineWidth(), 1);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 500, 500));
    EXPECT_EQ(image.geometry(), QRect(1, 1, 498, 498)); // inside the border

    // The client area grows: both follow.
    window.resize(500, 505);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 500, 505));
    EXPECT_EQ(image.geometry(), QRect(1, 1, 498, 503));

    // Unaligned, each keeps its place and takes the size it is given.
    panel.SetAlign(tk::TAlign::alNone);
    panel.SetWidth(500);
    panel.SetHeight(505);
    image.SetAlign(tk::TAlign::alNone);
    image.SetWidth(500);
    image.SetHeight(505);
    EXPECT_EQ(image.Align(), tk::TAlign::alNone);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 500, 505));
    EXPECT_EQ(image.geometry(), QRect(1, 1, 500, 505));
    EXPECT_EQ(image.Width(), 500);
    EXPECT_EQ(image.Height(), 505);

    window.resize(600, 600);
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 500, 505));
    EXPECT_EQ(image.geometry(), QRect(1, 1, 500, 505));
}

TEST(TImage, ShowsItsBitmapUnscaledAtTheTopLeftCorner)
{
    QWidget window;
    window.resize(20, 20);
    tk::TImage image(&window);
    tk::SetBounds(&image, 0, 0, 10, 10);
    tk::TBitmap& bmp = image.Picture().Bitmap();
    bmp.SetPixelFormat(tk::TPixelFormat::pf24bit);
    bmp.SetWidth(4);
    bmp.SetHeight(3);
    for (int r = 0; r < 3; ++r) {
        std::uint8_t* row = bmp.ScanLine(r);
        for (int c = 0; c < 4; ++c) {
            row[3 * c] = static_cast<std::uint8_t>(10 * r);     // blue
            row[3 * c + 1] = static_cast<std::uint8_t>(50 * c); // green
            row[3 * c + 2] = 200;                               // red
        }
    }

    const QImage shot = image.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(10, 10));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(shot.pixelColor(c, r), QColor(200, 50 * c, 10 * r)) << c << "," << r;
    // The bitmap is not stretched over the rest of the control.
    EXPECT_NE(shot.pixelColor(5, 1).red(), 200);
    EXPECT_NE(shot.pixelColor(1, 5).red(), 200);
    EXPECT_NE(shot.pixelColor(9, 9).red(), 200);

    // The image's canvas draws into the same bitmap.
    image.Canvas().Pen.Color = 0x0000FF; // red
    image.Canvas().MoveTo(0, 2);
    image.Canvas().LineTo(3, 2);
    EXPECT_EQ(image.grab().toImage().pixelColor(3, 2), QColor(255, 0, 0));
}

// Holds the global thread pool's one thread until released: a task Qt hands
// to the pool meanwhile waits, as it would for ever where no thread can be
// started.  Held for 5 s at most, so that a test that fails still ends.
class BusyThreadPool {
public:
    BusyThreadPool() : maxThreads_(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(1);
        pool->start([this] {
            started_.release();
            if (!release_.tryAcquire(1, 5000))
                heldToTheEnd_ = true;
        });
        started_.acquire();
    }
    ~BusyThreadPool()
    {
        release_.release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(maxThreads_);
    }
    // Whether something waited for the pool until the hold ran out.
    bool Waited()
    {
        release_.release();
        QThreadPool::globalInstance()->waitForDone();
        return heldToTheEnd_;
    }

private:
    int maxThreads_;
    QSemaphore started_, release_;
    std::atomic<bool> heldToTheEnd_{false};
};

// A picture of the view window's size is painted and copied on the calling
// thread: Qt would convert it in parts on its thread pool and wait for them.
TEST(TImage, PaintsAndCopiesALargePictureWithoutQtsThreadPool)
{
    QWidget window;
    window.resize(520, 520);
    tk::TImage image(&window);
    tk::SetBounds(&image, 0, 0, 500, 505);
    tk::TBitmap& bmp = image.Picture().Bitmap();
    bmp.SetPixelFormat(tk::TPixelFormat::pf24bit);
    bmp.SetWidth(500);
    bmp.SetHeight(505);
    for (int r = 0; r < 505; ++r)
        for (int c = 0; c < 500; ++c)
            tk::StorePixel(bmp.ScanLine(r), static_cast<std::size_t>(c), static_cast<std::uint8_t>(c),
                           static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(c + r));

    QImage shot;
    QImage copy;
    {
        BusyThreadPool busy;
        shot = image.grab().toImage();
        copy = tk::RgbCopyOf(bmp);
        EXPECT_FALSE(busy.Waited());
    }
    ASSERT_EQ(shot.size(), QSize(500, 505));
    ASSERT_EQ(copy.format(), QImage::Format_RGB888);
    ASSERT_EQ(copy.size(), QSize(500, 505));
    for (int r = 0; r < 505; r += 7)
        for (int c = 0; c < 500; c += 3) {
            const QColor want(c & 0xFF, r & 0xFF, (c + r) & 0xFF);
            ASSERT_EQ(shot.pixelColor(c, r), want) << c << "," << r;
            ASSERT_EQ(copy.pixelColor(c, r), want) << c << "," << r;
        }
}

// ---------------------------------------------------------------------------
// Edit fields' undo history

class EndEditHistoryOnceLeft : public ToolkitTest {};

// Kept for as long as the program runs, a field's undo history would grow
// with every key typed; it lasts while the field is being edited.
TEST_F(EndEditHistoryOnceLeft, EndsWhenTheFocusMovesOnAndTheFieldStaysAsItWas)
{
    HostForm* form = nullptr;
    HostForm* other = nullptr;
    tk::Application->CreateForm(form);
    tk::Application->CreateForm(other);
    auto* edit = new tk::TEdit(form);
    auto* spin = new tk::TSpinEdit(form);
    auto* button = new tk::TButton(form);
    tk::SetBounds(edit, 10, 10, 60, 21);
    tk::SetBounds(spin, 10, 40, 60, 22);
    tk::SetBounds(button, 10, 70, 60, 21);
    spin->SetMaxValue(1000000);
    ASSERT_TRUE(Activate(form));

    for (QLineEdit* field : {static_cast<QLineEdit*>(edit), spin->Editor()}) {
        SCOPED_TRACE(field == edit ? "edit" : "spin edit");
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, "12345");
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keyClick(field, Qt::Key_Left);
        ASSERT_TRUE(field->isUndoAvailable());
        int changes = 0;
        const auto counter = QObject::connect(field, &QLineEdit::textChanged, [&] { ++changes; });

        // The window losing activation is no leaving: the field is still
        // being edited.
        ASSERT_TRUE(Activate(other));
        QCoreApplication::processEvents();
        EXPECT_TRUE(field->isUndoAvailable());
        ASSERT_TRUE(Activate(form));
        ASSERT_TRUE(field->hasFocus());

        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        QCoreApplication::processEvents();
        EXPECT_FALSE(field->isUndoAvailable());
        EXPECT_EQ(field->text(), QString("12345"));
        // A field left shows the start of its text.
        EXPECT_EQ(field->cursorPosition(), 0);
        EXPECT_TRUE(field->isModified());
        EXPECT_EQ(changes, 0);
        QObject::disconnect(counter);

        // Editing again starts a new history.
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QString("1234"));
        EXPECT_TRUE(field->isUndoAvailable());
        field->undo();
        EXPECT_EQ(field->text(), QString("12345"));
        EXPECT_FALSE(field->isUndoAvailable());
    }
}

} // namespace
