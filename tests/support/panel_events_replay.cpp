// Prints the panel model's record after each event of every sequence of the
// table, one JSON object a line: the sequence, the event, the six field
// texts (x1, x2, y1, alfa, beta, upper y), the report and the CRC-32 of the
// picture's RGB bytes.  The browser stage replays the same table in the page
// and compares.
#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/panel_events.h"

namespace {

std::string Json(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        for (const events::Sequence& sequence :
             events::ReadSequences(argc > 1 ? argv[1] : events::TablePath())) {
            events::Replay replay;
            events::ReplayOnModel(sequence, replay);
            for (std::size_t i = 0; i < sequence.events.size(); ++i) {
                const events::Record& r = replay.records[i];
                std::string texts;
                for (const std::string& t : r.texts)
                    texts += (texts.empty() ? "" : ",") + Json(t);
                std::printf("{\"sequence\":%s,\"event\":%s,\"texts\":[%s],\"report\":%s,\"picture\":%u}\n",
                            Json(sequence.name).c_str(), Json(sequence.events[i].spelled).c_str(),
                            texts.c_str(), Json(r.report).c_str(), static_cast<unsigned>(r.picture));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panel_events_replay: %s\n", e.what());
        return 1;
    }
    return 0;
}
