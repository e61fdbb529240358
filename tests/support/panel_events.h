#pragma once
// The table of the panel's and the view's event sequences
// (panel_events.txt) that every front replays, and its replay on the panel
// model: after each event, the field texts, the report and the picture.
// The fronts' replays compare their own records with these.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/panel_model.h"
#include "core/plotter.h"

namespace events {

struct Event {
    enum class Kind { Type, Leave, LeaveAngle, Step, Start, Drag, Zoom, Pan, Reset, Visibility };
    Kind kind = Kind::Start;
    core::Field field = core::Field::X1;
    std::string text;
    int a = 0;
    int b = 0;
    int c = 0;
    core::Visibility visibility = core::Visibility::SeeThrough;
    // The event as the table spells it, for messages.
    std::string spelled;
};

struct Sequence {
    std::string name;
    std::vector<Event> events;
};

// The table at `path`; throws std::runtime_error naming the line of a
// malformed one.
std::vector<Sequence> ReadSequences(const std::string& path);
// The table beside this header in the source tree.
std::string TablePath();

// What a front shows after an event.
struct Record {
    std::array<std::string, core::kFieldCount> texts;
    std::string report;
    // CRC-32 of the picture's RGB bytes, rows from the top.
    std::uint32_t picture = 0;
    friend bool operator==(const Record&, const Record&) = default;
};

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc = 0);
// The picture's RGB bytes, rows from the top.
std::vector<std::uint8_t> RgbOf(const core::Plotter& picture);
std::string Describe(const Record& record);

// Hands the model one event, as the fronts hand it theirs.
core::Outcome Apply(core::PanelModel& model, const Event& event);

// The records of a sequence on a fresh model drawing into a picture of the
// windows' size; the picture and model after the last event are left in
// `picture` and returned through `last` when given.
struct Replay {
    core::OwnedPicture picture{core::kPictureWidth, core::kPictureHeight};
    core::PanelModel model{(picture.ClearImage(255, 255, 255), picture)};
    std::vector<Record> records;
};
void ReplayOnModel(const Sequence& sequence, Replay& replay);

} // namespace events
