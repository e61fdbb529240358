// The spin edit: unclamped reading, correction on leaving, stepping,
// auto-repeat, key filtering, and one change event per change of the text.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_form.h"
#include "tests/support/error_texts.h"
#include "toolkit/controls.h"
#include "toolkit/spinedit.h"

namespace {

using tktest::HostForm;
using tktest::ShowsTheStart;
using tktest::ToolkitTest;

// The angle spin edit of the control panel: 1 to 89 in steps of 5, value 20,
// with an edit beside it to take the focus.
class TSpinEditTest : public ToolkitTest {
protected:
    // Leaves the test with the form active, the editor focused and nothing recorded. A failed
    // ASSERT here keeps the test body from running, so no test works on an unfocused editor.
    void SetUp() override
    {
        // The base set-up destroys the forms still held by the application, so it has to run
        // before this fixture creates its own.
        ToolkitTest::SetUp();
        tk::Application->CreateForm(form);
        spin = new tk::TSpinEdit(form);
        tk::SetBounds(spin, 10, 10, 49, 22);
        spin->SetMinValue(1);
        spin->SetMaxValue(89);
        spin->SetIncrement(5);
        spin->SetValue(20);
        // Installed after the limits and the value are set, so the events of those calls are not
        // recorded.
        spin->OnChange = [this](QObject* sender) {
            EXPECT_EQ(sender, spin);
            changes.push_back(spin->Text());
        };
        other = new tk::TEdit(form);
        tk::SetBounds(other, 10, 40, 49, 21);
        ASSERT_TRUE(Activate(form));
        spin->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spin->Editor()->hasFocus());
    }

    // Replaces the text as a user would: select all, then type.
    void Type(const char* text)
    {
        // With the whole text selected, the first accepted character replaces it; without this the
        // new text would be added to the old.
        spin->Editor()->selectAll();
        // An empty string holds no key to click and would leave the selected text standing, so
        // Delete empties the field instead.
        if (*text)
            QTest::keyClicks(spin->Editor(), text);
        else
            QTest::keyClick(spin->Editor(), Qt::Key_Delete);
        // Drops the events of the typing itself, so a test sees just what follows it.
        changes.clear();
    }

    // No test deletes these; the base TearDown has the application destroy its forms.
    HostForm* form = nullptr;
    tk::TSpinEdit* spin = nullptr;
    tk::TEdit* other = nullptr;
    // The text as it stood at each change event, oldest first.
    std::vector<std::string> changes;
};

// Reading does not clamp: 120 and -35 come back as they are, though the range is 1 to 89. A text
// that gives no int, such as a lone sign or 99999999999, which exceeds 32 bits, reads as the
// minimum 1.
TEST_F(TSpinEditTest, ReadsTheTextUnclampedOrTheMinimum)
{
    EXPECT_EQ(spin->Value(), 20);
    // Through the proxy, setFocus on the spin edit lands in its editor.
    EXPECT_EQ(spin->focusProxy(), spin->Editor());
    const struct {
        const char* typed;
        int value;
    } cases[] = {{"120", 120}, {"", 1}, {"-", 1}, {"0", 0}, {"-35", -35}, {"99999999999", 1}};
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(spin->Text(), c.typed);
        EXPECT_EQ(spin->Value(), c.value) << '"' << c.typed << '"';
    }
}

TEST_F(TSpinEditTest, EveryChangeOfTheTextFiresOneEvent)
{
    Type("");
    QTest::keyClicks(spin->Editor(), "120");
    EXPECT_EQ(changes, (std::vector<std::string>{"1", "12", "120"}));

    changes.clear();
    spin->SetText("120"); // the same text: no change
    EXPECT_TRUE(changes.empty());
    spin->SetText("7");
    spin->SetValue(8);
    EXPECT_EQ(changes, (std::vector<std::string>{"7", "8"}));

    // Editing keys and shortcuts pass the filter.
    changes.clear();
    // The text is "8" here, with the cursor behind it, so one Backspace empties the field.
    QTest::keyClick(spin->Editor(), Qt::Key_Backspace);
    EXPECT_EQ(spin->Text(), "");
    spin->SetText("45");
    QTest::keyClick(spin->Editor(), Qt::Key_Home);
    QTest::keyClick(spin->Editor(), Qt::Key_Delete);
    QTest::keyClick(spin->Editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin->Editor(), Qt::Key_Delete);
    EXPECT_EQ(changes, (std::vector<std::string>{"", "45", "5", ""}));
}

// Correction needs a text that reads as a whole number: " 95" becomes "89" despite its blank,
// while "1.5" and "2x" stay. A number in range keeps its spelling, so "+50" is not rewritten as
// "50".
TEST_F(TSpinEditTest, LeavingBringsAWholeNumberIntoTheRange)
{
    const struct {
        const char* text;
        const char* afterLeaving;
    } cases[] = {
        {"120", "89"}, {"0", "1"},     {"-7", "1"}, {"90", "89"}, {" 95", "89"},  {"89", "89"}, {"1", "1"},
        {"50", "50"},  {"+50", "+50"}, {"", ""},    {"-", "-"},   {"1.5", "1.5"}, {"2x", "2x"},
    };
    for (const auto& c : cases) {
        spin->setFocus(Qt::TabFocusReason);
        // SetText bypasses the key filter, which would refuse the blank in " 95" and the x in
        // "2x".
        spin->SetText(c.text);
        changes.clear();
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(spin->Text(), c.afterLeaving) << '"' << c.text << '"';
        // A correction must fire exactly one event, carrying the corrected text; an untouched text
        // must fire none.
        if (std::string(c.text) != c.afterLeaving)
            EXPECT_EQ(changes, std::vector<std::string>{c.afterLeaving}) << '"' << c.text << '"';
        else
            EXPECT_TRUE(changes.empty()) << '"' << c.text << '"';
    }
}

TEST_F(TSpinEditTest, EmptyTextReadsTheMinimumAndSurvivesLeaving)
{
    Type("");
    EXPECT_EQ(spin->Value(), 1);
    QTest::keyClick(spin->Editor(), Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(spin->Text(), "");
    EXPECT_TRUE(changes.empty());
}

// Qt also takes the focus from the editor when its window is deactivated, so this loss must be
// told apart from moving to another control: 120 stays, though it is above 89.
TEST_F(TSpinEditTest, LosingOnlyTheWindowActivationCorrectsNothing)
{
    Type("120");
    HostForm* elsewhere = nullptr;
    tk::Application->CreateForm(elsewhere);
    ASSERT_TRUE(Activate(elsewhere));
    EXPECT_EQ(spin->Text(), "120");
    EXPECT_TRUE(changes.empty());
}

enum class Stepper { UpButton, DownButton, UpKey, DownKey };

// The step starts from the unclamped value and the sum is then held in the range: 87 + 5 = 92
// gives 89, 120 - 5 = 115 gives 89, -40 + 5 = -35 gives 1. Empty text counts as 1, so a step up
// gives 6.
TEST_F(TSpinEditTest, StepsAreTheValuePlusOrMinusTheIncrementWithinTheRange)
{
    const struct {
        const char* start;
        Stepper how;
        const char* result;
    } cases[] = {
        {"20", Stepper::UpButton, "25"},    {"20", Stepper::DownButton, "15"},
        {"20", Stepper::UpKey, "25"},       {"20", Stepper::DownKey, "15"},
        {"", Stepper::UpButton, "6"},       {"", Stepper::DownKey, "1"},
        {"87", Stepper::UpButton, "89"},    {"3", Stepper::DownKey, "1"},
        {"120", Stepper::DownButton, "89"}, {"-40", Stepper::UpKey, "1"},
        {"89", Stepper::UpButton, "89"},    {"89", Stepper::UpKey, "89"},
        {"1", Stepper::DownButton, "1"},    {"1", Stepper::DownKey, "1"},
    };
    for (const auto& c : cases) {
        spin->SetText(c.start);
        changes.clear();
        switch (c.how) {
        case Stepper::UpButton:
            QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
            break;
        case Stepper::DownButton:
            QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
            break;
        case Stepper::UpKey:
            QTest::keyClick(spin->Editor(), Qt::Key_Up);
            break;
        case Stepper::DownKey:
            QTest::keyClick(spin->Editor(), Qt::Key_Down);
            break;
        }
        // Failure messages show the stepper by its position in the enum, from 0 for UpButton to 3
        // for DownKey.
        const int how = static_cast<int>(c.how);
        EXPECT_EQ(spin->Text(), c.result) << '"' << c.start << "\" by " << how;
        // A step that ends on the same text, as at either limit, must stay silent.
        if (std::string(c.start) == c.result)
            EXPECT_TRUE(changes.empty()) << '"' << c.start << "\" by " << how;
        else
            EXPECT_EQ(changes, std::vector<std::string>{c.result}) << '"' << c.start << "\" by " << how;
    }
    // The buttons never take the focus from the text.
    EXPECT_TRUE(spin->Editor()->hasFocus());
}

TEST_F(TSpinEditTest, TypingIsLimitedToNumberCharacters)
{
    Type("");
    // The accepted decimal point is the locale's, so the test asks for it instead of assuming a
    // dot.
    const QString point = QLocale().decimalPoint();
    QTest::keyClicks(spin->Editor(), "a1b2 x");
    EXPECT_EQ(spin->Text(), "12");
    QTest::keyClicks(spin->Editor(), "+-" + point);
    EXPECT_EQ(QString::fromStdString(spin->Text()), "12+-" + point);
    // Two digits, two signs and the point make five events; the four refused characters add none.
    EXPECT_EQ(changes.size(), 5u);
}

// The editing keys with the texts the X11 platform gives them (Qt Test's
// own key clicks send Delete without one).
TEST_F(TSpinEditTest, DeleteAndBackspaceEditAsInAnyField)
{
    // Sends the key together with an explicit text. 0x7F and 0x08 are control characters, so a
    // filter that judged by the text alone would swallow both editing keys.
    auto press = [this](Qt::Key key, char16_t text) {
        QTest::sendKeyEvent(QTest::Click, spin->Editor(), key, QString(QChar(text)), Qt::NoModifier);
    };
    const struct {
        const char* way;
        std::function<void()> keys;
        const char* left;
    } cases[] = {
        {"Delete on the selection",
         [&] {
             spin->Editor()->selectAll();
             press(Qt::Key_Delete, 0x7F);
         },
         ""},
        {"Home, Delete",
         [&] {
             QTest::keyClick(spin->Editor(), Qt::Key_Home);
             press(Qt::Key_Delete, 0x7F);
         },
         "5"},
        {"Backspace at the end", [&] { press(Qt::Key_Backspace, 0x08); }, "4"},
    };
    for (const auto& c : cases) {
        spin->SetText("45");
        spin->Editor()->setCursorPosition(2);
        changes.clear();
        c.keys();
        EXPECT_EQ(spin->Text(), c.left) << c.way;
        EXPECT_EQ(changes, std::vector<std::string>{c.left}) << c.way;
        // An empty remainder cannot go through std::stoi, which would throw; the spin edit reads
        // it as its minimum, 1.
        EXPECT_EQ(spin->Value(), c.left[0] ? std::stoi(c.left) : 1) << c.way;
    }
}

TEST_F(TSpinEditTest, EnterIsRefusedAndChangesNothing)
{
    Type("42");
    QSignalSpy returnPressed(spin->Editor(), &QLineEdit::returnPressed);
    QTest::keyClick(spin->Editor(), Qt::Key_Return);
    // The keypad's Enter has its own key code, so refusing Return alone would not be enough.
    QTest::keyClick(spin->Editor(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spin->Text(), "42");
    EXPECT_TRUE(changes.empty());
    // A plain QLineEdit emits this signal on Enter, so a count of zero shows that the key did not
    // get that far.
    EXPECT_EQ(returnPressed.count(), 0);
}

TEST_F(TSpinEditTest, ALongTextShowsItsStartOnceTheSpinEditIsLeft)
{
    // The font decides how much fits into the 49 pixel field, and ShowsTheStart fails for a text
    // that fits.
    spin->setFont(tk::SansSerif(10)); // as on the control panel
    // Texts that are no whole number in range: leaving does not correct them.
    for (const char* text : {"12345678901", "-9876543210", "+-1234567890"}) {
        spin->setFocus(Qt::TabFocusReason);
        // Typing leaves the cursor at the end with the field scrolled there, so leaving has to
        // bring the start back into view.
        Type(text);
        QTest::keyClick(spin->Editor(), Qt::Key_Tab);
        ASSERT_TRUE(other->hasFocus());
        EXPECT_EQ(spin->Text(), text);
        EXPECT_TRUE(ShowsTheStart(spin->Editor(), 3)) << text;
    }
    // Set while another control has the focus (the view's mouse does that).
    spin->SetText("98765432109");
    EXPECT_TRUE(ShowsTheStart(spin->Editor(), 3));
}

// The digit typed after each step shows where the cursor is: 40 steps to 45, and "1" makes 451,
// where a cursor at the start would give 145. Then 451 - 5 = 446 is held at 89, and "2" makes 892.
TEST_F(TSpinEditTest, StepsWhileBeingEditedLeaveTheCursorAtTheEnd)
{
    Type("40");
    QTest::keyClick(spin->Editor(), Qt::Key_Up);
    QTest::keyClicks(spin->Editor(), "1");
    EXPECT_EQ(spin->Text(), "451");
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::keyClicks(spin->Editor(), "2");
    EXPECT_EQ(spin->Text(), "892");
}

TEST_F(TSpinEditTest, HoldingAButtonRepeatsTheStep)
{
    // A wide range and steps of 1 keep the limit from ending the repeat early.
    spin->SetMaxValue(1000);
    spin->SetIncrement(1);
    spin->SetText("1");
    changes.clear();

    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(changes.size(), 1u); // one step as the button goes down
    QTest::qWait(1000);
    // The wait may overrun its 1000 ms on a busy machine, so the bound is worked out from the time
    // measured.
    const qint64 held = clock.elapsed();
    QTest::mouseRelease(spin->UpButton(), Qt::LeftButton);
    const std::size_t steps = changes.size();

    // First repeat after 400 ms, then every 100 ms: about 7 in a second.
    // Timers may fire up to 5 % early and late under load, so bound only:
    // at least two repeats, and never more than the schedule allows.
    EXPECT_GE(steps, 3u);
    // One step for the press, one for the first repeat, due after 380 ms at the earliest (400 less
    // 5 %), and one for each further 95 ms. Held for 1000 ms, that is 1 + 1 + 620 / 95 = 8 in
    // whole numbers.
    const qint64 allowed = 1 + 1 + (held - 380) / 95;
    EXPECT_LE(static_cast<qint64>(steps), allowed) << "held " << held << " ms";
    // Starting from 1 in steps of 1, the text itself counts the steps, so a step without its event
    // would show here.
    EXPECT_EQ(spin->Text(), std::to_string(1 + steps));

    // Released: no more steps.
    QTest::qWait(300);
    EXPECT_EQ(changes.size(), steps);
}

TEST_F(TSpinEditTest, ChangeHandlerErrorsAreReportedAndTheRepeatStops)
{
    // Replaces the recording handler, so this test counts reports instead of changes.
    spin->OnChange = [](QObject*) { throw rt::EOverflow(); };
    QTest::mousePress(spin->UpButton(), Qt::LeftButton);
    // Fatal on purpose, as the next line reads the first report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, OverflowReport());
    EXPECT_EQ(spin->Text(), "25"); // the step itself stands
    // With the button still down, 700 ms would cover the first repeat at 400 ms and more after it;
    // a running repeat would add a report and move the text on to 30.
    QTest::qWait(700);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(spin->Text(), "25");
    QTest::mouseRelease(spin->UpButton(), Qt::LeftButton);
}

} // namespace
