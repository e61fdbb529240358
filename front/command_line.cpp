#include "front/command_line.h"

#include <array>
#include <cstdint>
#include <utility>

#include "core/inputs.h"
#include "pictures/picture_formats.h"
#include "pictures/quoted.h"

#define PALVORAN_SYNOPSIS                                                                                    \
    "palvoran [--render FILE [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--alfa TEXT] [--beta TEXT] [--scale N]"    \
    " [--axes] [--visibility V]]"                                                                            \
    " | [--turntable FILE.gif [--from A] [--to B] [--step S] [--beta TEXT] [--delay MS]"                     \
    " [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--visibility V]] | --help | --version"

const char* const kUsage = "usage: " PALVORAN_SYNOPSIS;
const char* const kVersion = "palvoran " PALVORAN_VERSION;

namespace {

enum class Id {
    Render,
    X1,
    X2,
    Y1,
    Alfa,
    Beta,
    Scale,
    Axes,
    Turntable,
    From,
    To,
    Step,
    Delay,
    Visibility,
    Help,
    Version,
    Count
};

// A design value as the help states it.
std::string Design(std::string_view text) { return " (default " + std::string(text) + ")"; }
std::string NamesWith(bool PictureFormatRow::*flag, std::string_view conjunction);

// The options in the order the help lists them.  A short name comes just
// before its long one and has no help of its own: the help lists them on
// one line ("-h, --help").
struct Option {
    std::string_view name;
    Id id;
    bool takesValue;
    // The value's name in the help ("FILE"), and the help's description.
    const char* value;
    std::string (*help)();
};

constexpr std::array<Option, 18> kOptions{{
    {"--render", Id::Render, true, "FILE",
     [] {
         return "write the picture, " + std::to_string(core::kPictureWidth) + " x " +
                std::to_string(core::kPictureHeight) +
                " pixels, to FILE: " + FormatNames(PictureKind::Raster) +
                " by the suffix, or as vector paths, " + FormatNames(PictureKind::Vector) +
                "; '-' writes PNG to standard output";
     }},
    {"--x1", Id::X1, true, "TEXT",
     [] { return "the text typed into the left x field" + Design(core::Inputs{}.x1); }},
    {"--x2", Id::X2, true, "TEXT",
     [] { return "the text typed into the right x field" + Design(core::Inputs{}.x2); }},
    {"--y1", Id::Y1, true, "TEXT",
     [] { return "the text typed into the y field" + Design(core::Inputs{}.y1); }},
    {"--alfa", Id::Alfa, true, "TEXT",
     [] { return "the text typed into the horizontal angle" + Design(core::Inputs{}.alfa); }},
    {"--beta", Id::Beta, true, "TEXT",
     [] { return "the text typed into the vertical angle" + Design(core::Inputs{}.beta); }},
    {"--scale", Id::Scale, true, "N",
     [] {
         return "a " + NamesWith(&PictureFormatRow::scales, "or") +
                " picture enlarged N times (1 to 8), each pixel an N x N block";
     }},
    {"--axes", Id::Axes, false, nullptr,
     [] {
         return "draw the images of the axes over a " + NamesWith(&PictureFormatRow::axes, "or") +
                " picture, with their foreshortening ratios and the angles between them";
     }},
    {"--visibility", Id::Visibility, true, "V",
     [] {
         const auto& names = core::kVisibilityNames;
         return std::string(names[0].word) + " (default): the whole wireframe; " +
                std::string(names[1].word) + ": what the surface hides dashed, and its outline drawn; " +
                std::string(names[2].word) + ": what it hides left out, and its outline drawn";
     }},
    {"--turntable", Id::Turntable, true, "FILE",
     [] {
         return "write an animated " + FormatNames(PictureKind::Animation) +
                ", one frame per horizontal angle, each the picture --render draws for it; a frame whose "
                "angle gives an error is left out and named";
     }},
    {"--from", Id::From, true, "A",
     [] { return std::string("the turntable's first horizontal angle (default 1)"); }},
    {"--to", Id::To, true, "B", [] { return std::string("its last horizontal angle (default 89)"); }},
    {"--step", Id::Step, true, "S",
     [] { return std::string("the step between its angles, not 0 (default 1)"); }},
    {"--delay", Id::Delay, true, "MS",
     [] { return std::string("how long each frame shows, in milliseconds (default 100)"); }},
    {"-h", Id::Help, false, nullptr, nullptr},
    {"--help", Id::Help, false, nullptr, [] { return std::string("print this help and exit"); }},
    {"-v", Id::Version, false, nullptr, nullptr},
    {"--version", Id::Version, false, nullptr, [] { return std::string("print the version and exit"); }},
}};

// Qt's own options, which QApplication takes from the command line when the
// windows start (it reads "--name" as "-name" too).  They are left in the
// line for it; each may be given again, as Qt allows.  -geometry, -title and
// -icon are Qt's X11 spellings of -qwindowgeometry, -qwindowtitle and
// -qwindowicon.
struct QtOption {
    std::string_view name;
    bool takesValue;
};

constexpr std::array<QtOption, 22> kQtOptions{{
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-geometry", true},
    {"-qwindowtitle", true},
    {"-title", true},
    {"-qwindowicon", true},
    {"-icon", true},
    {"-session", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-display", true},
    {"-name", true},
    {"-visual", true},
    {"-reverse", false},
    {"-widgetcount", false},
    {"-testability", false},
    {"-sync", false},
    {"-nograb", false},
    {"-dograb", false},
}};

// Qt's options that take their value after '=' in the same word.
constexpr std::array<std::string_view, 3> kQtJoinedOptions{"-style=", "-stylesheet=", "-qmljsdebugger="};

// The Qt option `word` names, in Qt's spelling with one dash, or nullptr.
const QtOption* FindQtOption(std::string_view word)
{
    if (word.starts_with("--"))
        word.remove_prefix(1);
    for (const QtOption& o : kQtOptions)
        if (o.name == word)
            return &o;
    return nullptr;
}

bool IsJoinedQtOption(std::string_view word)
{
    if (word.starts_with("--"))
        word.remove_prefix(1);
    for (std::string_view prefix : kQtJoinedOptions)
        if (word.starts_with(prefix))
            return true;
    return false;
}

// A word that stands for an option, known or not, and so is never taken as
// the value of the option before it.
bool LooksLikeOption(std::string_view word) { return word.starts_with("--") || word == "-h" || word == "-v"; }

std::string_view NameOf(Id id)
{
    for (const Option& o : kOptions)
        if (o.id == id)
            return o.name;
    return {};
}

// The options that take a whole number, with its range and where it goes.
// Angles go as far as a spin edit's text may; a delay up to what a GIF
// frame can hold (655.35 s).
struct WholeNumberOption {
    Id id;
    int lo;
    int hi;
    bool notZero;
    const char* takes;
    int CommandLine::*field;
};
constexpr WholeNumberOption kWholeNumberOptions[] = {
    {Id::Scale, 1, 8, false, "a whole number from 1 to 8", &CommandLine::scale},
    {Id::From, -99999999, 99999999, false, "a whole number of degrees", &CommandLine::from},
    {Id::To, -99999999, 99999999, false, "a whole number of degrees", &CommandLine::to},
    {Id::Step, -99999999, 99999999, true, "a whole number other than 0", &CommandLine::step},
    {Id::Delay, 0, 655350, false, "a whole number of milliseconds from 0 to 655350", &CommandLine::delay},
};

const WholeNumberOption& NumberOptionOf(Id id)
{
    for (const WholeNumberOption& o : kWholeNumberOptions)
        if (o.id == id)
            return o;
    return kWholeNumberOptions[0];
}

// A whole number in [lo, hi] written in decimal, with an optional sign.
std::optional<int> WholeNumber(std::string_view text, int lo, int hi)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    if (at == text.size() || text.size() - at > 9)
        return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return std::nullopt;
        value = value * 10 + (text[at] - '0');
    }
    if (negative)
        value = -value;
    if (value < lo || value > hi)
        return std::nullopt;
    return static_cast<int>(value);
}

CommandLine Refuse(std::string problem)
{
    CommandLine c;
    c.action = CommandLine::Action::Usage;
    c.problem = std::move(problem);
    return c;
}

// The names of the formats whose row has `flag`, joined by `conjunction`:
// "PNG, BMP and PPM".
std::string NamesWith(bool PictureFormatRow::*flag, std::string_view conjunction)
{
    return FormatNames([flag](const PictureFormatRow& row) { return row.*flag; }, conjunction);
}

// What the words of the line say, before the rules on how options combine.
struct Words {
    CommandLine line;
    std::array<bool, static_cast<std::size_t>(Id::Count)> seen{};
    std::optional<std::string> qtOption; // the first of Qt's options given

    bool Given(Id id) const { return seen[static_cast<std::size_t>(id)]; }
};

// The value after the option at argv[i], which it then consumes: the next
// word, unless there is none or it stands for an option.
std::optional<std::string_view> NextValue(int argc, const char* const* argv, int& i)
{
    if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
        return std::nullopt;
    return argv[++i];
}

// Stores an option's value in the line; the refusal when the value is not
// one the option takes.
std::optional<std::string> Store(Id id, std::string_view name, std::string value, CommandLine& c)
{
    switch (id) {
    case Id::Render:
    case Id::Turntable:
        if (value.empty())
            return "option " + Quoted(name) + " needs a file name";
        c.file = std::move(value);
        return std::nullopt;
    case Id::Scale:
    case Id::From:
    case Id::To:
    case Id::Step:
    case Id::Delay: {
        const WholeNumberOption& number = NumberOptionOf(id);
        const std::optional<int> parsed = WholeNumber(value, number.lo, number.hi);
        if (!parsed || (number.notZero && *parsed == 0))
            return "option " + Quoted(name) + " takes " + number.takes + ", not " + Quoted(value);
        c.*number.field = *parsed;
        return std::nullopt;
    }
    case Id::X1:
        c.x1 = std::move(value);
        return std::nullopt;
    case Id::X2:
        c.x2 = std::move(value);
        return std::nullopt;
    case Id::Y1:
        c.y1 = std::move(value);
        return std::nullopt;
    case Id::Alfa:
        c.alfa = std::move(value);
        return std::nullopt;
    case Id::Beta:
        c.beta = std::move(value);
        return std::nullopt;
    case Id::Visibility:
        if (const auto visibility = core::VisibilityNamed(value)) {
            c.visibility = *visibility;
            return std::nullopt;
        }
        return "option " + Quoted(name) + " takes " + std::string(core::kVisibilityNames[0].word) + ", " +
               std::string(core::kVisibilityNames[1].word) + " or " +
               std::string(core::kVisibilityNames[2].word) + ", not " + Quoted(value);
    default:
        return std::nullopt;
    }
}

// Reads every word into `words`; the refusal of the first word at fault.
std::optional<std::string> ReadWords(int argc, const char* const* argv, Words& words)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-"))
            return "unexpected argument " + Quoted(arg) + " (options begin with --)";

        if (const QtOption* qt = FindQtOption(arg); qt || IsJoinedQtOption(arg)) {
            if (!words.qtOption)
                words.qtOption = arg.substr(0, arg.find('='));
            if (qt && qt->takesValue && !NextValue(argc, argv, i))
                return "option " + Quoted(arg) + " needs a value";
            continue;
        }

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
            return "unknown option " + Quoted(name);
        bool& seen = words.seen[static_cast<std::size_t>(option->id)];
        if (seen)
            return "option " + Quoted(name) + " given more than once";
        seen = true;

        if (!option->takesValue) {
            if (value)
                return "option " + Quoted(name) + " takes no value";
            words.line.axes = words.line.axes || option->id == Id::Axes;
            continue;
        }
        if (!value) {
            const std::optional<std::string_view> next = NextValue(argc, argv, i);
            if (!next)
                return "option " + Quoted(name) + " needs a value";
            value = std::string(*next);
        }
        if (std::optional<std::string> problem = Store(option->id, name, std::move(*value), words.line))
            return problem;
    }
    return std::nullopt;
}

// The options that belong to one action's file: each goes with it alone.
struct Companion {
    Id option;
    Id action;
};
constexpr Companion kCompanions[] = {
    {Id::Scale, Id::Render}, {Id::Axes, Id::Render},    {Id::From, Id::Turntable},
    {Id::To, Id::Turntable}, {Id::Step, Id::Turntable}, {Id::Delay, Id::Turntable},
};

// The rules on how the options given combine; the refusal of the first one
// broken.
std::optional<std::string> CheckCombination(const Words& words)
{
    const CommandLine& c = words.line;
    const bool render = words.Given(Id::Render);
    const bool turntable = words.Given(Id::Turntable);
    if (render && turntable)
        return "--render and --turntable each write a file of their own: give one";
    if (!render && !turntable && (c.x1 || c.x2 || c.y1 || c.alfa || c.beta || words.Given(Id::Visibility)))
        return "the input options go with --render FILE or --turntable FILE";
    if (turntable && c.alfa)
        return "the turntable turns the horizontal angle: use --from, --to and --step, not '--alfa'";
    for (const Companion& companion : kCompanions)
        if (words.Given(companion.option) && !words.Given(companion.action))
            return "option " + Quoted(NameOf(companion.option)) + " goes with " +
                   std::string(NameOf(companion.action)) + " FILE";

    const std::optional<PictureFormat> format = PictureFormatOf(c.file);
    if (render && c.axes && format && !RowOf(*format).axes)
        return "option '--axes' draws over " + NamesWith(&PictureFormatRow::axes, "and") + " pictures";
    if (render && c.scale != 1 && format && !RowOf(*format).scales)
        return "option '--scale' enlarges " + NamesWith(&PictureFormatRow::scales, "and") + " pictures; " +
               FormatNames([](const PictureFormatRow& row) { return row.kind == PictureKind::Vector; },
                           "and") +
               " are sharp at any size";
    if (turntable && (!format || RowOf(*format).kind != PictureKind::Animation))
        return "option '--turntable' writes an animated " + FormatNames(PictureKind::Animation) +
               ": give a .gif file name";
    if (turntable && (c.step > 0 ? c.from > c.to : c.from < c.to))
        return "no horizontal angle from " + std::to_string(c.from) + " to " + std::to_string(c.to) +
               " in steps of " + std::to_string(c.step);
    // --render and --turntable draw on a platform of their own, with no
    // windows for them.
    if ((render || turntable) && words.qtOption)
        return "option " + Quoted(*words.qtOption) + " is for the windows, not " +
               (render ? "--render" : "--turntable");
    return std::nullopt;
}

CommandLine::Action ActionOf(const Words& words)
{
    if (words.Given(Id::Help))
        return CommandLine::Action::Help;
    if (words.Given(Id::Version))
        return CommandLine::Action::Version;
    if (words.Given(Id::Render))
        return CommandLine::Action::Render;
    if (words.Given(Id::Turntable))
        return CommandLine::Action::Turntable;
    return CommandLine::Action::Windows;
}

// The help's column of descriptions and its right margin.
constexpr std::size_t kHelpIndent = 18;
constexpr std::size_t kHelpWidth = 75;

// One option's lines of the help: its words in the first column, its
// description filled into the second.
std::string OptionLines(std::string_view words, std::string_view description)
{
    std::string lines = "  " + std::string(words);
    std::size_t column = lines.size();
    if (column + 1 > kHelpIndent) {
        lines += '\n';
        column = 0;
    }
    bool first = true;
    std::size_t at = 0;
    while (at < description.size()) {
        const std::size_t end = std::min(description.find(' ', at), description.size());
        const std::string_view word = description.substr(at, end - at);
        at = end + 1;
        if (!first && column + 1 + word.size() > kHelpWidth) {
            lines += '\n';
            column = 0;
            first = true;
        }
        if (first) {
            lines.append(kHelpIndent - column, ' ');
            column = kHelpIndent;
        } else {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        first = false;
    }
    return lines + '\n';
}

// Laid out for help2man, which makes the manual page of it: "Usage:",
// "Options:", "Exit status:" and "Examples:" become its sections.
std::string BuildHelp()
{
    std::string options;
    std::string shortName;
    for (const Option& o : kOptions) {
        if (!o.help) {
            shortName = std::string(o.name) + ", ";
            continue;
        }
        std::string words = shortName + std::string(o.name);
        if (o.value)
            words += std::string(" ") + o.value;
        options += OptionLines(words, o.help());
        shortName.clear();
    }
    return "Usage: " PALVORAN_SYNOPSIS "\n"
           "\n"
           "Draws a Coons surface, the bilinearly blended patch spanned by four border\n"
           "curves, as a wireframe in an orthographic axonometry.  Without options it\n"
           "opens the control panel and the view window; with --render it draws the\n"
           "picture without a display and writes it to a file.\n"
           "\n"
           "Options:\n" +
           options +
           "\n"
           "The input options go with --render or --turntable (--alfa with --render\n"
           "only).  A value is given as '--x1 VALUE' or '--x1=VALUE'; one that begins\n"
           "with '--' takes the second form, as in --x1=--5.  The windows also take\n"
           "Qt's own options, such as -style NAME, -platform NAME, -display DISPLAY,\n"
           "-geometry WxH+X+Y and -reverse.\n"
           "\n"
           "Exit status:\n"
           "  0  the windows were ended by \"Exit\" or by closing the view window, the\n"
           "     picture was written, or the help or the version was printed\n"
           "  1  --render met an arithmetic error (its message on standard error, no\n"
           "     file written) or could not write the file, --turntable drew no frame\n"
           "     or could not write the file; or the program could not\n"
           "     start or go on: no display, too few file descriptors, out of memory\n"
           "  2  the command line was not understood: one line naming the fault, then\n"
           "     the usage, on standard error\n"
           "\n"
           "Examples:\n"
           "  palvoran --render surface.png --alfa 35 --beta 25\n"
           "  palvoran --render - --x1 -0.5 --x2 0.5 --y1 -0.5 > middle.png\n"
           "  palvoran --render slide.svg --alfa 35\n"
           "  palvoran --render hidden.png --visibility hidden-dashed\n"
           "  palvoran --turntable turn.gif --from 1 --to 359 --step 2 --beta 25\n";
}

} // namespace

const std::string& HelpText()
{
    static const std::string help = BuildHelp();
    return help;
}

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    Words words;
    if (std::optional<std::string> problem = ReadWords(argc, argv, words))
        return Refuse(std::move(*problem));
    if (std::optional<std::string> problem = CheckCombination(words))
        return Refuse(std::move(*problem));
    words.line.action = ActionOf(words);
    return words.line;
}
