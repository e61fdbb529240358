#include "front/command_line.h"

#include <array>
#include <cstdint>

#include "pictures/picture_file.h"
#include "pictures/quoted.h"

#define PALVORAN_SYNOPSIS                                                                                    \
    "palvoran [--render FILE [--x1 TEXT] [--x2 TEXT] [--y1 TEXT] [--alfa TEXT] [--beta TEXT] [--scale N]"    \
    " [--axes]]"                                                                                             \
    " | [--turntable FILE.gif [--from A] [--to B] [--step S] [--beta TEXT] [--delay MS]"                     \
    " [--x1 TEXT] [--x2 TEXT] [--y1 TEXT]] | --help | --version"

const char* const kUsage = "usage: " PALVORAN_SYNOPSIS;

// Laid out for help2man, which makes the manual page of it: "Usage:",
// "Options:", "Exit status:" and "Examples:" become its sections.
const char* const kHelp = "Usage: " PALVORAN_SYNOPSIS "\n"
                          "\n"
                          "Draws a Coons surface, the bilinearly blended patch spanned by four border\n"
                          "curves, as a wireframe in an orthographic axonometry.  Without options it\n"
                          "opens the control panel and the view window; with --render it draws the\n"
                          "picture without a display and writes it to a file.\n"
                          "\n"
                          "Options:\n"
                          "  --render FILE   write the picture, 500 x 505 pixels, to FILE: PNG, BMP or\n"
                          "                  PPM by the suffix, or as vector paths, SVG or PDF; '-'\n"
                          "                  writes PNG to standard output\n"
                          "  --x1 TEXT       the text typed into the left x field (default -1)\n"
                          "  --x2 TEXT       the text typed into the right x field (default 1)\n"
                          "  --y1 TEXT       the text typed into the y field (default -1)\n"
                          "  --alfa TEXT     the text typed into the horizontal angle (default 20)\n"
                          "  --beta TEXT     the text typed into the vertical angle (default 30)\n"
                          "  --scale N       a PNG, BMP or PPM picture enlarged N times (1 to 8), each\n"
                          "                  pixel an N x N block\n"
                          "  --axes          draw the images of the axes over the picture, with their\n"
                          "                  foreshortening ratios and the angles between them\n"
                          "  --turntable FILE\n"
                          "                  write an animated GIF, one frame per horizontal angle,\n"
                          "                  each the picture --render draws for it; a frame whose\n"
                          "                  angle gives an error is left out and named\n"
                          "  --from A        the turntable's first horizontal angle (default 1)\n"
                          "  --to B          its last horizontal angle (default 89)\n"
                          "  --step S        the step between its angles, not 0 (default 1)\n"
                          "  --delay MS      how long each frame shows, in milliseconds (default 100)\n"
                          "  -h, --help      print this help and exit\n"
                          "  -v, --version   print the version and exit\n"
                          "\n"
                          "The input options go with --render or --turntable (--alfa with --render\n"
                          "only).  A value is given as '--x1 VALUE' or\n"
                          "'--x1=VALUE'; one that begins with '--' takes the second form, as in\n"
                          "--x1=--5.  The windows also take Qt's own options, such as -style NAME,\n"
                          "-platform NAME, -display DISPLAY, -geometry WxH+X+Y and -reverse.\n"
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
                          "  palvoran --turntable turn.gif --from 1 --to 359 --step 2 --beta 25\n";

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
    Help,
    Version,
    Count
};

struct Option {
    std::string_view name;
    Id id;
    bool takesValue;
};

constexpr std::array<Option, 17> kOptions{{
    {"--render", Id::Render, true},
    {"--scale", Id::Scale, true},
    {"--axes", Id::Axes, false},
    {"--turntable", Id::Turntable, true},
    {"--from", Id::From, true},
    {"--to", Id::To, true},
    {"--step", Id::Step, true},
    {"--delay", Id::Delay, true},
    {"--x1", Id::X1, true},
    {"--x2", Id::X2, true},
    {"--y1", Id::Y1, true},
    {"--alfa", Id::Alfa, true},
    {"--beta", Id::Beta, true},
    {"--help", Id::Help, false},
    {"-h", Id::Help, false},
    {"--version", Id::Version, false},
    {"-v", Id::Version, false},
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

} // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine c;
    std::array<bool, static_cast<std::size_t>(Id::Count)> seen{};
    std::optional<std::string> qtOption; // the first of Qt's options given
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-"))
            return Refuse("unexpected argument " + Quoted(arg) + " (options begin with --)");

        if (const QtOption* qt = FindQtOption(arg); qt || IsJoinedQtOption(arg)) {
            if (!qtOption)
                qtOption = arg.substr(0, arg.find('='));
            if (qt && qt->takesValue) {
                if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                    return Refuse("option " + Quoted(arg) + " needs a value");
                ++i;
            }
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
            return Refuse("unknown option " + Quoted(name));
        bool& given = seen[static_cast<std::size_t>(option->id)];
        if (given)
            return Refuse("option " + Quoted(name) + " given more than once");
        given = true;

        if (!option->takesValue) {
            if (value)
                return Refuse("option " + Quoted(name) + " takes no value");
            c.axes = c.axes || option->id == Id::Axes;
            continue;
        }
        if (!value) {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]))
                return Refuse("option " + Quoted(name) + " needs a value");
            value = std::string(argv[++i]);
        }
        switch (option->id) {
        case Id::Render:
        case Id::Turntable:
            if (value->empty())
                return Refuse("option " + Quoted(name) + " needs a file name");
            c.file = *value;
            break;
        case Id::Scale:
        case Id::From:
        case Id::To:
        case Id::Step:
        case Id::Delay: {
            const WholeNumberOption& number = NumberOptionOf(option->id);
            const std::optional<int> parsed = WholeNumber(*value, number.lo, number.hi);
            if (!parsed || (number.notZero && *parsed == 0))
                return Refuse("option " + Quoted(name) + " takes " + number.takes + ", not " +
                              Quoted(*value));
            c.*number.field = *parsed;
            break;
        }
        case Id::X1:
            c.x1 = *value;
            break;
        case Id::X2:
            c.x2 = *value;
            break;
        case Id::Y1:
            c.y1 = *value;
            break;
        case Id::Alfa:
            c.alfa = *value;
            break;
        case Id::Beta:
            c.beta = *value;
            break;
        default:
            break;
        }
    }
    const auto given = [&seen](Id id) { return seen[static_cast<std::size_t>(id)]; };
    const bool render = given(Id::Render);
    const bool turntable = given(Id::Turntable);
    if (render && turntable)
        return Refuse("--render and --turntable each write a file of their own: give one");
    if (!render && !turntable && (c.x1 || c.x2 || c.y1 || c.alfa || c.beta))
        return Refuse("the input options go with --render FILE or --turntable FILE");
    if (turntable && c.alfa)
        return Refuse("the turntable turns the horizontal angle: use --from, --to and --step, not '--alfa'");
    if (!render && given(Id::Scale))
        return Refuse("option '--scale' goes with --render FILE");
    if (!render && given(Id::Axes))
        return Refuse("option '--axes' goes with --render FILE");
    const std::optional<PictureFormat> format = PictureFormatOf(c.file);
    if (render && c.axes && format && !RowOf(*format).axes)
        return Refuse("option '--axes' draws over PNG, BMP, PPM, SVG and PDF pictures");
    if (render && c.scale != 1 && format && !RowOf(*format).scales)
        return Refuse(
            "option '--scale' enlarges PNG, BMP and PPM pictures; SVG and PDF are sharp at any size");
    if (turntable && (!format || RowOf(*format).kind != PictureKind::Animation))
        return Refuse("option '--turntable' writes an animated GIF: give a .gif file name");
    for (const Id id : {Id::From, Id::To, Id::Step, Id::Delay})
        if (!turntable && given(id))
            return Refuse("option " + Quoted(NameOf(id)) + " goes with --turntable FILE");
    if (turntable && (c.step > 0 ? c.from > c.to : c.from < c.to))
        return Refuse("no horizontal angle from " + std::to_string(c.from) + " to " + std::to_string(c.to) +
                      " in steps of " + std::to_string(c.step));
    // --render and --turntable draw on a platform of their own, with no
    // windows for them.
    if ((render || turntable) && qtOption)
        return Refuse("option " + Quoted(*qtOption) + " is for the windows, not " +
                      (render ? "--render" : "--turntable"));
    if (given(Id::Help))
        c.action = CommandLine::Action::Help;
    else if (given(Id::Version))
        c.action = CommandLine::Action::Version;
    else if (render)
        c.action = CommandLine::Action::Render;
    else if (turntable)
        c.action = CommandLine::Action::Turntable;
    return c;
}
