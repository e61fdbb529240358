/*
 * Reads a table of user actions, one named sequence a line, and replays a sequence on the panel
 * model while recording what shows after each action. ReadSequences cuts a line at its semicolons
 * and Parse turns each piece into an Event, so a malformed table fails before anything is
 * replayed. ReplayOnModel passes the events in order to Apply, which makes one model call for
 * each, and stores the field texts, the report and a checksum of the picture. Model and picture
 * live in the caller's Replay and carry their state from one event to the next.
 */
#include "tests/support/panel_events.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace events {

namespace {

// With angleOnly set, a field other than the two angles is refused as if its name were unknown:
// "step x1 5" throws, "type x1 5" does not. The upper y limit has no spelling here, so no event
// can name it.
core::Field FieldNamed(const std::string& name, bool angleOnly)
{
    static const std::pair<const char*, core::Field> names[] = {
        {"x1", core::Field::X1},     {"x2", core::Field::X2},     {"y1", core::Field::Y1},
        {"alfa", core::Field::Alfa}, {"beta", core::Field::Beta},
    };
    for (const auto& [spelled, field] : names)
        if (name == spelled && (!angleOnly || field == core::Field::Alfa || field == core::Field::Beta))
            return field;
    throw std::runtime_error("no such field: " + name);
}

std::string Trimmed(const std::string& s)
{
    const auto begin = s.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

int Number(std::istringstream& in)
{
    int v = 0;
    if (!(in >> v))
        throw std::runtime_error("a whole number is missing");
    return v;
}

Event Parse(const std::string& spelled)
{
    Event e;
    e.spelled = spelled;
    std::istringstream in(spelled);
    std::string word;
    in >> word;
    using K = Event::Kind;
    if (word == "type") {
        std::string field;
        in >> field;
        e.kind = K::Type;
        e.field = FieldNamed(field, false);
        std::string rest;
        // The stream stops right after the field, so rest still begins with the separating blank:
        // two blanks before a 5 give a text of one blank and the 5. Blanks at the end are already
        // gone, as ReadSequences trims each piece.
        std::getline(in, rest);
        // One blank separates the field from its text, which may be empty.
        e.text = rest.empty() ? rest : rest.substr(1);
    } else if (word == "leave") {
        e.kind = K::Leave;
    } else if (word == "leave-angle" || word == "step") {
        std::string field;
        in >> field;
        e.kind = word == "step" ? K::Step : K::LeaveAngle;
        e.field = FieldNamed(field, true);
        if (e.kind == K::Step)
            e.a = Number(in);
    } else if (word == "start") {
        e.kind = K::Start;
    } else if (word == "drag" || word == "pan") {
        e.kind = word == "drag" ? K::Drag : K::Pan;
        e.a = Number(in);
        e.b = Number(in);
    } else if (word == "zoom") {
        e.kind = K::Zoom;
        e.a = Number(in);
        e.b = Number(in);
        e.c = Number(in);
    } else if (word == "reset") {
        e.kind = K::Reset;
    } else if (word == "visibility") {
        std::string name;
        in >> name;
        e.kind = K::Visibility;
        const auto visibility = core::VisibilityNamed(name);
        if (!visibility)
            throw std::runtime_error("no such visibility: " + name);
        e.visibility = *visibility;
    } else {
        throw std::runtime_error("no such event: " + word);
    }
    return e;
}

} // namespace

std::string TablePath() { return std::string(PALVORAN_SOURCE_DIR) + "/tests/support/panel_events.txt"; }

std::vector<Sequence> ReadSequences(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<Sequence> table;
    std::string line;
    // Skipped lines are counted too, so the number in a message is the line's place in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        try {
            const auto colon = line.find(':');
            if (colon == std::string::npos)
                throw std::runtime_error("no colon after the name");
            Sequence sequence{line.substr(0, colon), {}};
            std::istringstream events(line.substr(colon + 1));
            // A semicolon right at the end of the line adds no event, but an empty piece between
            // two semicolons reaches Parse as an empty word and throws. A typed text cannot
            // contain a semicolon.
            for (std::string spelled; std::getline(events, spelled, ';');)
                sequence.events.push_back(Parse(Trimmed(spelled)));
            table.push_back(std::move(sequence));
        } catch (const std::exception& e) {
            throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    return table;
}

// Inverting on entry and on return lets a sum be continued: passing the result for one block as
// crc for the next gives the sum of both blocks together.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc)
{
    // The CRC of zlib and PNG, bit by bit: the replays compare a few hundred
    // pictures.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // The subtraction makes a mask from the lowest bit, all ones for 1 and zero for 0, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<std::uint8_t> RgbOf(const core::Plotter& picture)
{
    const core::TBitmap& bitmap = const_cast<core::Plotter&>(picture).Bitmap();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(bitmap.Width()) * bitmap.Height() * 3);
    for (int row = 0; row < bitmap.Height(); ++row) {
        const std::uint8_t* line = bitmap.Pixels() + row * bitmap.BytesPerLine();
        for (int column = 0; column < bitmap.Width(); ++column) {
            const core::TRgb c = core::LoadPixel(line, column);
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    }
    return rgb;
}

std::string Describe(const Record& record)
{
    std::ostringstream out;
    // These names are matched to texts by index, and ReplayOnModel fills texts by the numeric
    // value of core::Field, so both orders must agree.
    const char* names[] = {"x1", "x2", "y1", "alfa", "beta", "y2"};
    for (int i = 0; i < core::kFieldCount; ++i)
        out << names[i] << "=\"" << record.texts[i] << "\" ";
    out << "report=\"" << record.report << "\" picture=" << std::hex << record.picture;
    return out.str();
}

core::Outcome Apply(core::PanelModel& model, const Event& e)
{
    using K = Event::Kind;
    switch (e.kind) {
    case K::Type:
        return model.Type(e.field, e.text);
    case K::Leave:
        return model.LeaveField();
    case K::LeaveAngle:
        return model.LeaveAngle(e.field);
    case K::Step:
        return model.StepAngle(e.field, e.a);
    case K::Start:
        return model.Start();
    case K::Drag:
        return model.Turn(e.a, e.b);
    case K::Zoom:
        return model.Zoom(e.a, e.b, e.c);
    case K::Pan:
        return model.Pan(e.a, e.b);
    case K::Reset:
        return model.ResetView();
    case K::Visibility:
        return model.SetVisibility(e.visibility);
    }
    return {};
}

// Records are appended and the model is not reset, so record i belongs to event i only when the
// Replay starts out fresh. Each event gets a record, even one that changes nothing.
void ReplayOnModel(const Sequence& sequence, Replay& replay)
{
    for (const Event& e : sequence.events) {
        const core::Outcome outcome = Apply(replay.model, e);
        Record record;
        for (int i = 0; i < core::kFieldCount; ++i)
            record.texts[i] = replay.model.Text(static_cast<core::Field>(i));
        record.report = std::string(outcome.report);
        const std::vector<std::uint8_t> rgb = RgbOf(replay.picture);
        record.picture = Crc32(rgb.data(), rgb.size());
        replay.records.push_back(std::move(record));
    }
}

} // namespace events
