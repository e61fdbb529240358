#include "command_line.h"

#include <cstring>
#include <string_view>

const char* const kUsage =
    "usage: palvoran [--render FILE [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--alfa TEXT] [--beta TEXT]]"
    " | --help | --version";
const char* const kVersion = "palvoran 1.0.0";

namespace {

CommandLine Only(CommandLine::Action action, std::string problem = {})
{
    CommandLine c;
    c.action = action;
    c.problem = std::move(problem);
    return c;
}

CommandLine Refuse(std::string problem)
{
    return Only(CommandLine::Action::Usage, std::move(problem));
}

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    bool sawOption = false;
    bool sawText = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return Only(CommandLine::Action::Help);
        if (arg == "--version")
            return Only(CommandLine::Action::Version);

        // "--name VALUE" or "--name=VALUE"; a value may itself begin with '-'.
        std::string_view name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = std::string(arg.substr(eq + 1));
        }
        std::optional<std::string>* slot = nullptr;
        if (name == "--render") {
            slot = nullptr;
        } else if (name == "--x1") {
            slot = &c.x1;
        } else if (name == "--x2") {
            slot = &c.x2;
        } else if (name == "--y1") {
            slot = &c.y1;
        } else if (name == "--alfa") {
            slot = &c.alfa;
        } else if (name == "--beta") {
            slot = &c.beta;
        } else {
            return Refuse("unknown option '" + std::string(arg) + "'");
        }
        if (!value) {
            if (i + 1 >= argc)
                return Refuse("option '" + std::string(name) + "' needs a value");
            value = std::string(argv[++i]);
        }
        if (name == "--render") {
            if (value->empty())
                return Refuse("option '--render' needs a file name");
            c.file = *value;
            sawOption = true;
        } else {
            *slot = *value;
            sawText = true;
        }
    }
    if (sawText && !sawOption)
        return Refuse("the input options go with --render FILE");
    if (sawOption)
        c.action = CommandLine::Action::Render;
    return c;
}
