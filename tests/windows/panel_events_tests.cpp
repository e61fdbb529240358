// The windows against the panel model over the table of event sequences:
// each event made as a user makes it (a field's text replaced and left by
// Tab, the spin edits' arrows, "Start", drags, the wheel and the view's
// actions), and after each one the fields, the report and the picture
// those of the model.
#include "app_fixture.h"

#include <QAction>
#include <QFocusEvent>
#include <QToolButton>
#include <QWheelEvent>

#include <string>

#include "tests/support/panel_events.h"

namespace {

// Replays each sequence of the table on the model and then on the real widgets, comparing the two
// after each event. Make turns one event into widget calls or Qt events; Shown then reads back the
// field texts, the errors reported since that event and a checksum of the picture. Fields and view
// carry over from event to event, so a sequence needs a program started afresh. The first
// difference ends its sequence, as later events would only build on a state that is already wrong.
class PanelEventsTest : public AppTest {
protected:
    static QWidget* FieldWidget(core::Field field)
    {
        // For an angle this is the editor inside the spin edit, the widget that the focus leaves.
        // UpperY breaks out to the last return, so that every path gives a widget.
        TControl_Panel& p = *Control_Panel;
        switch (field) {
        case core::Field::X1:
            return p.EditX1;
        case core::Field::X2:
            return p.EditX2;
        case core::Field::Y1:
            return p.EditY1;
        case core::Field::Alfa:
            return p.SpinEditAlfa->Editor();
        case core::Field::Beta:
            return p.SpinEditBeta->Editor();
        case core::Field::UpperY:
            break;
        }
        return p.EditY2;
    }

    // Leaving a control by Tab.
    static void Leave(QWidget* widget)
    {
        // Sent straight to the widget, the event works whether or not it has the focus, and its
        // handlers have run when sendEvent returns.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }

    static void Drag(QPoint to, Qt::KeyboardModifiers modifiers)
    {
        QWidget* image = Draw3D->Image;
        const QPoint from(250, 250);
        // The caller gives an offset, not a place: (30, -10) ends the drag at (280, 240).
        to += from;
        QTest::mousePress(image, Qt::LeftButton, modifiers, from);
        // No button causes a move, but the left one is still held, and the event must say so to
        // count as a drag.
        QMouseEvent move(QEvent::MouseMove, to, image->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(image, &move);
        QTest::mouseRelease(image, Qt::LeftButton, modifiers, to);
    }

    static void Trigger(const std::string& text)
    {
        for (QAction* action : Draw3D->findChildren<QAction*>())
            if (action->text().toStdString() == text) {
                action->trigger();
                return;
            }
        // FAIL leaves only this function, so the caller goes on after the failure is recorded.
        FAIL() << "no action " << text;
    }

    void Make(const events::Event& e)
    {
        using K = events::Event::Kind;
        TControl_Panel& p = *Control_Panel;
        switch (e.kind) {
        case K::Type:
            // An angle's text is set through the spin edit itself. FieldWidget would give its
            // inner editor here, so the cast below is kept to the four plain fields.
            if (e.field == core::Field::Alfa || e.field == core::Field::Beta)
                (e.field == core::Field::Alfa ? p.SpinEditAlfa : p.SpinEditBeta)->SetText(e.text);
            else
                static_cast<tk::TEdit*>(FieldWidget(e.field))->SetText(e.text);
            // Leave events name no field and act on this one; LeaveAngle carries its own.
            if (e.field != core::Field::Alfa && e.field != core::Field::Beta)
                lastTyped_ = FieldWidget(e.field);
            break;
        case K::Leave:
            Leave(lastTyped_);
            break;
        case K::LeaveAngle:
            Leave(FieldWidget(e.field));
            break;
        case K::Step: {
            tk::TSpinEdit* spin = e.field == core::Field::Alfa ? p.SpinEditAlfa : p.SpinEditBeta;
            // Only the sign of the step counts: one event is one click.
            QTest::mouseClick(e.a > 0 ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
            break;
        }
        case K::Start:
            QTest::mouseClick(p.Start_Button, Qt::LeftButton);
            break;
        case K::Drag:
            Drag(QPoint(e.a, e.b), Qt::NoModifier);
            break;
        case K::Pan:
            Drag(QPoint(e.a, e.b), Qt::ShiftModifier);
            break;
        case K::Zoom: {
            QWidget* image = Draw3D->Image;
            const QPoint at(e.b, e.c);
            // Qt counts 120 to a wheel notch, so a = -2 turns the wheel by -240 at the point (b,
            // c).
            QWheelEvent wheel(at, image->mapToGlobal(at), QPoint(), QPoint(0, 120 * e.a), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(image, &wheel);
            break;
        }
        case K::Reset:
            Trigger("Reset View");
            break;
        case K::Visibility:
            Trigger(std::string(core::kVisibilityNames[static_cast<int>(e.visibility)].menuText));
            break;
        }
    }

    events::Record Shown(std::size_t reportsBefore) const
    {
        const TControl_Panel& p = *Control_Panel;
        events::Record r;
        r.texts = {p.EditX1->Text(),       p.EditX2->Text(),       p.EditY1->Text(),
                   p.SpinEditAlfa->Text(), p.SpinEditBeta->Text(), p.EditY2->Text()};
        // Two reports of one event become "first | second"; with none the report stays empty.
        for (std::size_t i = reportsBefore; i < errors.size(); ++i)
            r.report += (i > reportsBefore ? " | " : "") + errors[i];
        const std::vector<std::uint8_t> rgb = events::RgbOf(*Draw3D);
        r.picture = events::Crc32(rgb.data(), rgb.size());
        return r;
    }

    QWidget* lastTyped_ = nullptr;
};

TEST_F(PanelEventsTest, TheWindowsShowWhatThePanelModelShows)
{
    for (const events::Sequence& sequence : events::ReadSequences(events::TablePath())) {
        SCOPED_TRACE(sequence.name);
        actions = StartProgramAfresh();
        errors.clear();
        events::Replay replay;
        // The model runs the whole sequence first, leaving one record for each event under the
        // same index.
        events::ReplayOnModel(sequence, replay);
        for (std::size_t i = 0; i < sequence.events.size(); ++i) {
            const std::size_t before = errors.size();
            Make(sequence.events[i]);
            const events::Record shown = Shown(before);
            EXPECT_EQ(events::Describe(shown), events::Describe(replay.records[i]))
                << "after \"" << sequence.events[i].spelled << "\"";
            if (shown != replay.records[i])
                break;
        }
    }
}

} // namespace
