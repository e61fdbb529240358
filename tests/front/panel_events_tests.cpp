// The command line against the panel model over the table of event
// sequences: after each sequence, --render given the texts the fields show
// (and the visibility chosen) draws the picture the panel shows, and after
// a sequence that ends with "Start", says what "Start" reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/inputs.h"
#include "front/command_line.h"
#include "front/render.h"
#include "tests/support/panel_events.h"

namespace {

// The words of --render for the fields as the model shows them; none when
// the command line cannot say them (x or y texts typed and not left).
std::optional<std::vector<std::string>> RenderWords(const core::PanelModel& model)
{
    const core::Inputs design;
    const bool left = model.Text(core::Field::UpperY) != core::kDesignUpperY;
    std::vector<std::string> words = {"palvoran", "--render", "-"};
    const std::pair<core::Field, const char*> fields[] = {
        {core::Field::X1, "--x1="}, {core::Field::X2, "--x2="}, {core::Field::Y1, "--y1="}};
    const bool typed = model.Text(core::Field::X1) != design.x1 || model.Text(core::Field::X2) != design.x2 ||
                       model.Text(core::Field::Y1) != design.y1;
    if (typed && !left)
        return std::nullopt;
    if (left)
        for (const auto& [field, option] : fields)
            words.push_back(option + model.Text(field));
    words.push_back("--alfa=" + model.Text(core::Field::Alfa));
    words.push_back("--beta=" + model.Text(core::Field::Beta));
    const auto visibility = static_cast<std::size_t>(model.Options().visibility);
    words.push_back("--visibility=" + std::string(core::kVisibilityNames[visibility].word));
    return words;
}

TEST(PanelEvents, TheCommandLineDrawsWhatThePanelShows)
{
    int compared = 0;
    for (const events::Sequence& sequence : events::ReadSequences(events::TablePath())) {
        SCOPED_TRACE(sequence.name);
        events::Replay replay;
        events::ReplayOnModel(sequence, replay);
        const std::optional<std::vector<std::string>> words = RenderWords(replay.model);
        if (!words)
            continue;
        std::vector<const char*> argv;
        for (const std::string& w : *words)
            argv.push_back(w.c_str());
        const CommandLine request = ParseCommandLine(int(argv.size()), argv.data());
        ASSERT_EQ(request.problem, "");
        // As Render draws it.
        const Rendering rendering =
            DrawRequest(request, core::DrawingOptions{core::DrawingPath::Exact, request.visibility});
        const bool endsWithStart = sequence.events.back().kind == events::Event::Kind::Start;
        if (endsWithStart) {
            EXPECT_EQ(rendering.error, replay.records.back().report);
        }
        if (replay.model.ShowsDrawingOfInputs() && replay.records.back().report.empty()) {
            ASSERT_EQ(rendering.error, "");
            const std::vector<std::uint8_t> rgb = events::RgbOf(*rendering.picture);
            EXPECT_EQ(events::Crc32(rgb.data(), rgb.size()), replay.records.back().picture);
            ++compared;
        }
    }
    // Most sequences end on a whole drawing the command line can state.
    EXPECT_GE(compared, 12);
}

} // namespace
