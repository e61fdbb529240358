#include "command_line.h"

#include <array>
#include <cstdint>

const char* const kUsage =
    "usage: palvoran [--render FILE [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--alfa TEXT] [--beta TEXT]]"
    " | --help | --version";
const char* const kVersion = "palvoran 1.0.0";

namespace {

// The length of the UTF-8 sequence at the start of `s`, 0 if there is none;
// *code receives its code point.
std::size_t Utf8Sequence(std::string_view s, char32_t* code)
{
    const auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b0 < 0x80) {
        *code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no UTF-8.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    *code = c;
    return length;
}

void AppendHex(std::string& out, const char* prefix, std::uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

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

CommandLine Refuse(std::string problem)
{
    CommandLine c;
    c.action = CommandLine::Action::Usage;
    c.problem = std::move(problem);
    return c;
}

} // namespace

std::string Quoted(std::string_view text)
{
    std::string out = "'";
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, &code);
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
            text.remove_prefix(1);
            continue;
        }
        switch (code) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        default:
            if (code < 0x20 || code == 0x7F)
                AppendHex(out, "\\x", code, 2);
            // C1 controls and the Unicode line and paragraph separators
            // break lines too.
            else if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029)
                AppendHex(out, "\\u", code, 4);
            else
                out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '\'';
    return out;
}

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
        bool& given = seen[static_cast<std::size_t>(option->id)];
        if (given)
            return Refuse("option " + Quoted(name) + " given more than once");
        given = true;

        if (!option->takesValue) {
            if (value)
                return Refuse("option " + Quoted(name) + " takes no value");
            continue;
        }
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
    if (!given(Id::Render) && (c.x1 || c.x2 || c.y1 || c.alfa || c.beta))
        return Refuse("the input options go with --render FILE");
    if (given(Id::Help))
        c.action = CommandLine::Action::Help;
    else if (given(Id::Version))
        c.action = CommandLine::Action::Version;
    else if (given(Id::Render))
        c.action = CommandLine::Action::Render;
    return c;
}
