/*
 * Turns the program's arguments into a CommandLine whose action says what to run. Each word is
 * looked up in the option table, and values are kept as plain text, not converted. Rules that span
 * several options are checked after the scan, so the order of options does not matter. The first
 * problem found ends parsing through Refuse.
 */
#include "command_line.h"

#include <array>
#include <cstdint>

#include "quoted.h"

const char* const kUsage =
    "usage: palvoran [--render FILE [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--alfa TEXT] [--beta TEXT]]"
    " | --help | --version";
const char* const kVersion = "palvoran 1.0.0";

namespace {

// Count sizes the seen array, so it has to stay last.
enum class Id { Render, X1, X2, Y1, Alfa, Beta, Help, Version, Count };

struct Option {
    std::string_view name;
    Id id;
    bool takesValue;
};

constexpr std::array<Option, 9> kOptions{{
    {"--render", Id::Render, true},
    {"--x1", Id::X1, true},
    {"--x2", Id::X2, true},
    {"--y1", Id::Y1, true},
    {"--alfa", Id::Alfa, true},
    {"--beta", Id::Beta, true},
    {"--help", Id::Help, false},
    {"-h", Id::Help, false},
    {"--version", Id::Version, false},
}};

// A word that stands for an option, known or not, and so is never taken as
// the value of the option before it.
bool LooksLikeOption(std::string_view word) { return word.starts_with("--") || word == "-h"; }

// Starts from a fresh CommandLine, so values parsed before the problem are not returned.
CommandLine Refuse(std::string problem)
{
    CommandLine c;
    c.action = CommandLine::Action::Usage;
    c.problem = std::move(problem);
    return c;
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    std::array<bool, static_cast<std::size_t>(Id::Count)> seen{};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-"))
            return Refuse("unexpected argument " + Quoted(arg) + " (options begin with --)");

        // "--name VALUE" or "--name=VALUE"; a value may itself begin with '-'.
        std::string_view name = arg;
        std::optional<std::string> value;
        // Only the first '=' splits: "--x1=a=b" gives the value "a=b", and "--x1=" gives one that
        // is present but empty.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (o.name == name)
                option = &o;
        if (!option)
            return Refuse("unknown option " + Quoted(name));
        // Marked by id, not spelling, so "-h --help" counts as a repeat.
        bool& given = seen[static_cast<std::size_t>(option->id)];
        if (given)
            return Refuse("option " + Quoted(name) + " given more than once");
        given = true;

        if (!option->takesValue) {
            if (value)
                return Refuse("option " + Quoted(name) + " takes no value");
            continue;
        }
        // "--x1 -2" takes "-2" as the value, while "--x1 --y1" is refused; "--x1=--y1" passes,
        // since its value is already attached.
        if (!value) {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return Refuse("option " + Quoted(name) + " needs a value");
            value = std::string(argv[++i]);
        }
        switch (option->id) {
        case Id::Render:
            if (value->empty())
                return Refuse("option '--render' needs a file name");
            c.file = *value;
            break;
        case Id::X1: c.x1 = *value; break;
        case Id::X2: c.x2 = *value; break;
        case Id::Y1: c.y1 = *value; break;
        case Id::Alfa: c.alfa = *value; break;
        case Id::Beta: c.beta = *value; break;
        default: break;
        }
    }
    const auto given = [&seen](Id id) { return seen[static_cast<std::size_t>(id)]; };
    // This comes before the action is chosen, so "--help --x1 2" is refused too.
    if (!given(Id::Render) && (c.x1 || c.x2 || c.y1 || c.alfa || c.beta))
        return Refuse("the input options go with --render FILE");
    // Help wins over version, and version over render; with none of them the action stays Windows.
    if (given(Id::Help))
        c.action = CommandLine::Action::Help;
    else if (given(Id::Version))
        c.action = CommandLine::Action::Version;
    else if (given(Id::Render))
        c.action = CommandLine::Action::Render;
    return c;
}
