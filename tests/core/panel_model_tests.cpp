// The panel model on its own: what each event asks of the front (a redraw,
// a beep), and that clearing only what the last drawing wrote leaves every
// picture as clearing the whole bitmap does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/panel_model.h"
#include "tests/support/panel_events.h"

namespace {

using core::Field;
using core::Outcome;
using core::PanelModel;

TEST(PanelModel, EachEventAsksForARedrawOrABeepOnlyWhenItDrawsOrIsRefused)
{
    // The before step brings the model into the state a case needs, and its outcome is dropped;
    // only the outcome of the event is checked.
    struct Case {
        const char* what;
        std::function<void(PanelModel&)> before;
        std::function<Outcome(PanelModel&)> event;
        bool redrawn;
        bool beep;
        const char* report;
    };
    auto none = [](PanelModel&) {};
    auto started = [](PanelModel& m) { (void)m.Start(); };
    // A redraw is expected only where the event changes what is shown: typing "20" for Alfa after
    // Start asks for nothing because that is the angle already there. Beep and report stand for
    // different endings. A step that cannot be carried out, such as the zoom by -4000, beeps and
    // draws nothing, while a drawing that starts and then fails counts as redrawn and brings a
    // report.
    const Case cases[] = {
        {"Start", none, [](PanelModel& m) { return m.Start(); }, true, false, ""},
        {"an x field typed", started, [](PanelModel& m) { return m.Type(Field::X1, "-2"); }, false, false,
         ""},
        {"the upper y typed", started, [](PanelModel& m) { return m.Type(Field::UpperY, "7"); }, false, false,
         ""},
        {"a field left", none, [](PanelModel& m) { return m.LeaveField(); }, false, false, ""},
        {"an angle typed before Start", none, [](PanelModel& m) { return m.Type(Field::Alfa, "45"); }, true,
         false, ""},
        {"an angle typed as it stands", started, [](PanelModel& m) { return m.Type(Field::Alfa, "20"); },
         false, false, ""},
        {"an angle left within range", started, [](PanelModel& m) { return m.LeaveAngle(Field::Beta); },
         false, false, ""},
        {"the arrow at the end", [](PanelModel& m) { (void)m.Type(Field::Beta, "89"); },
         [](PanelModel& m) { return m.StepAngle(Field::Beta, 1); }, false, false, ""},
        {"visibility before Start", none,
         [](PanelModel& m) { return m.SetVisibility(core::Visibility::HiddenDashed); }, false, false, ""},
        {"visibility after Start", started,
         [](PanelModel& m) { return m.SetVisibility(core::Visibility::HiddenDashed); }, true, false, ""},
        {"the same visibility", started,
         [](PanelModel& m) { return m.SetVisibility(core::Visibility::SeeThrough); }, false, false, ""},
        {"the axes", started, [](PanelModel& m) { return m.ShowAxes(true); }, false, false, ""},
        {"a drag of nothing", started, [](PanelModel& m) { return m.Turn(0, 0); }, false, false, ""},
        {"a zoom", started, [](PanelModel& m) { return m.Zoom(1, 250, 250); }, true, false, ""},
        {"a zoom beyond the doubles", started, [](PanelModel& m) { return m.Zoom(-4000, 250, 250); }, false,
         true, ""},
        {"a pan from unreadable fields", [](PanelModel& m) { (void)m.Type(Field::X1, "1e999"); },
         [](PanelModel& m) { return m.Pan(5, 5); }, false, true, ""},
        {"Start on equal limits", [](PanelModel& m) { (void)m.Type(Field::X2, "-1"); },
         [](PanelModel& m) { return m.Start(); }, true, false, "Floating point division by zero."},
        {"a reset from equal limits",
         [](PanelModel& m) {
             (void)m.Type(Field::X2, "-1");
             (void)m.Start();
         },
         [](PanelModel& m) { return m.ResetView(); }, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own picture and model, so no case depends on the ones before it. The
        // picture is declared first and so outlives the model that draws on it.
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        PanelModel model(picture);
        c.before(model);
        const Outcome outcome = c.event(model);
        EXPECT_EQ(outcome.redrawn, c.redrawn);
        EXPECT_EQ(outcome.beep, c.beep);
        EXPECT_EQ(outcome.report, c.report);
    }
}

TEST(PanelModel, SaysWhenItReadTheAngles)
{
    core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
    PanelModel model(picture);
    // Reading stops at the x field, before the angles.
    (void)model.Type(Field::X1, "1e999");
    // 1e999 is too large for a double, so reading fails at X1 and the angles are never reached.
    EXPECT_FALSE(model.Start().anglesRead);
    EXPECT_FALSE(model.ParametersRead());
    (void)model.Type(Field::X1, "-1");
    (void)model.Type(Field::Alfa, "35");
    // Typing readable texts is enough for this; no further Start is needed in between.
    EXPECT_TRUE(model.ParametersRead());
    EXPECT_EQ(model.Angles().alfa, 35);
    // Read, even when the drawing then fails.
    (void)model.Type(Field::X2, "-1");
    // X2 now equals X1 at -1, so the fields can be read but the drawing divides by zero. Outcome
    // must report both: angles read, drawing failed.
    const Outcome start = model.Start();
    EXPECT_TRUE(start.anglesRead);
    EXPECT_EQ(start.report, "Floating point division by zero.");
    EXPECT_FALSE(model.LeaveField().anglesRead);
    // The x limits are still equal here, and the new angle must be taken over all the same.
    EXPECT_TRUE(model.Type(Field::Beta, "40").anglesRead);
    EXPECT_EQ(model.Angles().beta, 40);
}

TEST(PanelModel, ARefusedStepLeavesTheViewAsItWas)
{
    core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
    // X1 is moved to -3 so that the view differs from the one a new model starts with; a refusal
    // that fell back to the starting view would then be noticed.
    PanelModel model(picture);
    (void)model.Type(Field::X1, "-3");
    (void)model.LeaveField();
    (void)model.Start();
    const core::Inputs texts = model.Texts();
    const std::string upper = model.Text(Field::UpperY);
    const std::vector<std::uint8_t> before = events::RgbOf(picture);
    // Drawn() can be dereferenced because Start has just drawn. The view is copied, so that the
    // comparison below is with the values from before the zoom.
    const core::ShownView drawn = *model.Drawn();
    // Asserted, not just expected: if the zoom were carried out, the comparisons after it would
    // have no meaning.
    ASSERT_TRUE(model.Zoom(-4000, 10, 10).beep);
    EXPECT_EQ(model.Texts().x1, texts.x1);
    EXPECT_EQ(model.Texts().x2, texts.x2);
    EXPECT_EQ(model.Text(Field::UpperY), upper);
    EXPECT_EQ(model.Drawn()->x1, drawn.x1);
    // The picture has its own copy of the limit, which must not run ahead of the view the model
    // reports as drawn.
    EXPECT_EQ(picture.X1, drawn.x1);
    EXPECT_TRUE(model.ShowsDrawingOfInputs());
    EXPECT_EQ(events::RgbOf(picture), before);
}

TEST(PanelModel, ClearingWhatTheLastDrawingWroteLeavesEveryPictureAsAWholeClearing)
{
    for (const events::Sequence& sequence : events::ReadSequences(events::TablePath())) {
        SCOPED_TRACE(sequence.name);
        // The reference run goes first and records a checksum of the picture after each event, at
        // the same index as the event in the sequence.
        events::Replay whole;
        events::ReplayOnModel(sequence, whole);
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        // Clearing only what a drawing wrote never touches the other pixels, so the bitmap has to
        // be white from the start.
        picture.ClearImage(255, 255, 255);
        PanelModel model(picture, true);
        for (std::size_t i = 0; i < sequence.events.size(); ++i) {
            (void)events::Apply(model, sequence.events[i]);
            const std::vector<std::uint8_t> rgb = events::RgbOf(picture);
            // Checked after every event and not just at the end, because a pixel left over from
            // one drawing could be covered by a later one. Only checksums are compared, so a
            // failure names the event but not the pixel.
            EXPECT_EQ(events::Crc32(rgb.data(), rgb.size()), whole.records[i].picture)
                << "after " << sequence.events[i].spelled;
        }
    }
}

} // namespace
