// The command line: which action, which texts, and what is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <vector>

#include "front/command_line.h"
#include "front/turntable.h"
#include "pictures/picture_formats.h"
#include "pictures/quoted.h"

namespace {

using Action = CommandLine::Action;

// Builds the argument array that ParseCommandLine expects from the words alone. The vector is
// taken by value, so adding the program name changes a copy and not the caller's table row. The
// array ends at its last word, without the null pointer that follows the arguments of main, so the
// count passed is the one thing that marks its end.
CommandLine Parse(std::vector<const char*> args)
{
    // The program name has to sit at index 0. Otherwise the first word under test would stand in
    // its place, and the empty row of the Actions test would pass no argument at all.
    args.insert(args.begin(), "palvoran");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, Actions)
{
    struct Case {
        std::vector<const char*> args;
        Action action;
    };
    // A bare line opens the windows, while a line with only an input option such as --x1 is
    // refused because no file is asked for. The two spellings "--render a.png" and
    // "--render=a.png" must give the same action, and the suffix t.GIF shows that case does not
    // matter for the turntable's file. A scale of 8 is the top of the range that is accepted.
    const Case cases[] = {
        {{}, Action::Windows},
        {{"--render", "a.png"}, Action::Render},
        {{"--render=a.png"}, Action::Render},
        {{"--help"}, Action::Help},
        {{"--render", "a.png", "--version"}, Action::Version},
        {{"--version"}, Action::Version},
        {{"-v"}, Action::Version},
        {{"--bogus"}, Action::Usage},
        {{"a.png"}, Action::Usage},
        {{"--render"}, Action::Usage},
        {{"--render="}, Action::Usage},
        {{"--render", "a.png", "--alfa"}, Action::Usage},
        {{"--x1", "-2"}, Action::Usage},
        {{"--render", "a.svg"}, Action::Render},
        {{"--render", "a.pdf", "--alfa", "40"}, Action::Render},
        {{"--render", "a.png", "--scale", "8"}, Action::Render},
        {{"--render", "a.png", "--axes", "--scale", "2"}, Action::Render},
        {{"--turntable", "t.gif"}, Action::Turntable},
        {{"--turntable=t.GIF", "--from", "-30", "--to", "-90", "--step", "-3", "--delay", "0"},
         Action::Turntable},
        {{"--turntable", "t.gif", "--beta", "45", "--x1", "-2"}, Action::Turntable},
    };
    for (const Case& c : cases) {
        // The words are joined only to label a failure, so that it shows which row broke.
        std::string line;
        for (const char* a : c.args)
            line += std::string(a) + " ";
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, c.action) << line << parsed.problem;
        // A refusal without a reason would leave the user with nothing to act on, so each Usage
        // row must also fill in the problem. The exact wording is checked in
        // RefusalsNameTheWordAtFault.
        if (parsed.action == Action::Usage) {
            EXPECT_FALSE(parsed.problem.empty()) << line;
        }
    }
}

// One rule set whatever the order: each refusal names what is wrong, quoted,
// and on one line.
TEST(CommandLineTest, RefusalsNameTheWordAtFault)
{
    struct Case {
        std::vector<const char*> args;
        const char* problem;
    };
    const Case cases[] = {
        // Unknown options, before or after --help and --version.
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"--version", "--bogus=1"}, "unknown option '--bogus'"},
        {{"-h", "-x"}, "unknown option '-x'"},
        {{"--render", "a.png", "--gamma", "3"}, "unknown option '--gamma'"},
        {{"--help", "a.png"}, "unexpected argument 'a.png' (options begin with --)"},
        {{"--"}, "unknown option '--'"},
        {{"-"}, "unknown option '-'"},
        // Given twice, in any spelling.
        {{"--render", "a.png", "--alfa", "1", "--alfa=2"}, "option '--alfa' given more than once"},
        {{"--render", "a.png", "--render", "b.png"}, "option '--render' given more than once"},
        {{"--help", "--help"}, "option '--help' given more than once"},
        {{"--help", "-h"}, "option '-h' given more than once"},
        {{"--version", "--version"}, "option '--version' given more than once"},
        {{"-v", "--version"}, "option '--version' given more than once"},
        {{"-v", "-v"}, "option '-v' given more than once"},
        // A missing value is the option's fault, not the next word's.
        {{"--render", "--x1", "a.png"}, "option '--render' needs a value"},
        {{"--render", "a.png", "--x1", "--x2", "3"}, "option '--x1' needs a value"},
        {{"--render", "a.png", "--beta"}, "option '--beta' needs a value"},
        {{"--render", "a.png", "--beta", "-h"}, "option '--beta' needs a value"},
        {{"--render", "a.png", "--beta", "-v"}, "option '--beta' needs a value"},
        {{"--render"}, "option '--render' needs a value"},
        {{"--render", "--help"}, "option '--render' needs a value"},
        {{"--render="}, "option '--render' needs a file name"},
        {{"--render", ""}, "option '--render' needs a file name"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--x1", "-2"}, "the input options go with --render FILE or --turntable FILE"},
        {{"--beta", "3", "--help"}, "the input options go with --render FILE or --turntable FILE"},
        // Enlarging, vector pictures and the turntable.
        {{"--render", "a.png", "--scale", "9"}, "option '--scale' takes a whole number from 1 to 8, not '9'"},
        {{"--render", "a.png", "--scale", "0"}, "option '--scale' takes a whole number from 1 to 8, not '0'"},
        {{"--render", "a.png", "--scale", "2.0"},
         "option '--scale' takes a whole number from 1 to 8, not '2.0'"},
        {{"--render", "a.svg", "--scale", "2"},
         "option '--scale' enlarges PNG, BMP and PPM pictures; SVG and PDF are sharp at any size"},
        {{"--scale", "2"}, "option '--scale' goes with --render FILE"},
        {{"--axes"}, "option '--axes' goes with --render FILE"},
        {{"--render", "a.gif", "--axes"}, "option '--axes' draws over PNG, BMP, PPM, SVG and PDF pictures"},
        {{"--render", "a.png", "--axes=1"}, "option '--axes' takes no value"},
        {{"--turntable", "t.png"}, "option '--turntable' writes an animated GIF: give a .gif file name"},
        {{"--turntable", "t.gif", "--render", "a.png"},
         "--render and --turntable each write a file of their own: give one"},
        {{"--turntable", "t.gif", "--alfa", "3"},
         "the turntable turns the horizontal angle: use --from, --to and --step, not '--alfa'"},
        {{"--turntable", "t.gif", "--step", "0"},
         "option '--step' takes a whole number other than 0, not '0'"},
        {{"--turntable", "t.gif", "--from", "x"}, "option '--from' takes a whole number of degrees, not 'x'"},
        {{"--turntable", "t.gif", "--from", "1000000000"},
         "option '--from' takes a whole number of degrees, not '1000000000'"},
        {{"--turntable", "t.gif", "--delay", "-1"},
         "option '--delay' takes a whole number of milliseconds from 0 to 655350, not '-1'"},
        {{"--turntable", "t.gif", "--from", "10", "--to", "5"},
         "no horizontal angle from 10 to 5 in steps of 1"},
        {{"--render", "a.png", "--from", "3"}, "option '--from' goes with --turntable FILE"},
        {{"--turntable", "t.gif", "-style", "fusion"}, "option '-style' is for the windows, not --turntable"},
        // Names are quoted, and nothing in them can break the line.
        {{"--render", "a.png", "--bad\nname"}, "unknown option '--bad\\nname'"},
        {{"x\ty\rz"}, "unexpected argument 'x\\ty\\rz' (options begin with --)"},
        {{"--it's\\"}, "unknown option '--it\\'s\\\\'"},
        {{"--\x1b[2J\x7f"}, "unknown option '--\\x1b[2J\\x7f'"},
        {{"--\xff\xfe"}, "unknown option '--\\xff\\xfe'"},
        {{"--\xc3(\xe2\x82"}, "unknown option '--\\xc3(\\xe2\\x82'"},
        {{"--\xc0\xaf"}, "unknown option '--\\xc0\\xaf'"}, // an overlong '/'
        {{"--\xc2\x85\xe2\x80\xa8"}, "unknown option '--\\u0085\\u2028'"},
        {{"--gr\xc3\xb6\xc3\x9f"
          "e"},
         "unknown option '--gr\xc3\xb6\xc3\x9f"
         "e'"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Some rows hold newlines, escape sequences or broken UTF-8, so the label is quoted here,
        // unlike the plain joining in the Actions test. A raw word could garble the failure
        // report.
        for (const char* a : c.args)
            line += Quoted(a) + " ";
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, Action::Usage) << line;
        // The whole text is compared, not a part of it, so a change of wording in the parser needs
        // the same change in the table. It also fixes which fault is reported when a line has
        // several: "--render --x1 a.png" is about the missing value of --render, not about the
        // stray file name.
        EXPECT_EQ(parsed.problem, c.problem) << line;
    }
}

// --help and --version answer only a line that is otherwise valid; help
// comes first.
TEST(CommandLineTest, HelpAndVersionWithOtherOptions)
{
    struct Case {
        std::vector<const char*> args;
        Action action;
    };
    // Help wins over version in either order, as "--version --help" and "-v -h" show. Qt's options
    // may stand beside both, since no --render or --turntable is there to rule them out. The row
    // with --x1=--5 shows that a complete set of input options does not get in the way of the
    // help.
    const Case cases[] = {
        {{"-h"}, Action::Help},
        {{"--render", "a.png", "--help"}, Action::Help},
        {{"--help", "--render", "a.png", "--x1=--5"}, Action::Help},
        {{"--version", "--help"}, Action::Help},
        {{"-v", "-h"}, Action::Help},
        {{"-style", "fusion", "-v"}, Action::Version},
        {{"--help", "-platform", "xcb"}, Action::Help},
        {{"--render", "a.png", "--alfa", "3", "--version"}, Action::Version},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.args);
        // The label is just the number of words in the row, so a failure has to be matched to the
        // table by that count and the action expected.
        EXPECT_EQ(parsed.action, c.action) << c.args.size();
        EXPECT_EQ(parsed.problem, "");
    }
}

// Qt's own options are left for QApplication when the windows start, in the
// spellings Qt reads; they need their values as Qt does, and --render, which
// has no windows, refuses them.
TEST(CommandLineTest, QtOptionsGoWithTheWindows)
{
    // The program's own options may be given once, but Qt's may repeat: -reverse and -plugin each
    // appear twice in a row here and are taken. One dash or two makes no difference to them. The
    // last row shows that an empty value and a lone "-" both count as values, so -style is not
    // reported as lacking one.
    const std::vector<std::vector<const char*>> accepted = {
        {"-style", "fusion"},
        {"--style", "fusion"},
        {"-style=fusion"},
        {"--style=Windows"},
        {"-stylesheet", "a.qss"},
        {"-stylesheet=a.qss"},
        {"-platform", "xcb"},
        {"--platform", "offscreen"},
        {"-platform", "xcb:fontengine=freetype"},
        {"-platformpluginpath", "/opt/p", "-platformtheme", "gtk3"},
        {"-display", ":1"},
        {"-geometry", "600x600+10+10"},
        {"-qwindowgeometry", "600x600"},
        {"-title", "t", "-qwindowtitle", "t"},
        {"-icon", "a.png", "-qwindowicon", "a.png"},
        {"-name", "n", "-session", "s_1", "-visual", "33"},
        {"-plugin", "evdevtouch", "-plugin", "evdevmouse"},
        {"-reverse"},
        {"-reverse", "-reverse"},
        {"-widgetcount", "-testability", "-sync", "-nograb", "-dograb"},
        {"-qmljsdebugger=port:3768"},
        {"-style", "", "-display", "-"},
    };
    // The label reads args[0], so each row must hold at least one word. An empty row would index
    // into an empty vector.
    for (const auto& args : accepted) {
        const CommandLine parsed = Parse(args);
        EXPECT_EQ(parsed.action, Action::Windows) << args[0] << ": " << parsed.problem;
    }

    struct Case {
        std::vector<const char*> args;
        const char* problem;
    };
    // These rows mark the edges of the accepted spellings: the case must match, a third dash is
    // too many, and -name takes its value as the next word but not after '='. A missing value is
    // reported before the clash with --render, as "-platform --render a.png" shows. The -reverse
    // option takes no value, so the word after it is judged on its own and refused as a stray
    // argument. The row ending in --help shows that asking for help does not excuse the clash.
    const Case refused[] = {
        {{"-style"}, "option '-style' needs a value"},
        {{"--display"}, "option '--display' needs a value"},
        {{"-platform", "--render", "a.png"}, "option '-platform' needs a value"},
        {{"-style", "-h"}, "option '-style' needs a value"},
        {{"-reverse", "rtl"}, "unexpected argument 'rtl' (options begin with --)"},
        {{"-styles", "x"}, "unknown option '-styles'"},
        {{"-Style", "x"}, "unknown option '-Style'"},
        {{"--name=n"}, "unknown option '--name'"},
        {{"---style", "x"}, "unknown option '---style'"},
        {{"--render", "a.png", "-platform", "xcb"}, "option '-platform' is for the windows, not --render"},
        {{"-reverse", "--render", "a.png"}, "option '-reverse' is for the windows, not --render"},
        {{"--style=x", "--render=a.png"}, "option '--style' is for the windows, not --render"},
        {{"--render", "a.png", "--alfa", "3", "-display", ":0", "--help"},
         "option '-display' is for the windows, not --render"},
    };
    for (const Case& c : refused) {
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.action, Action::Usage) << c.args[0];
        EXPECT_EQ(parsed.problem, c.problem) << c.args[0];
    }
}

// The help's words on the formats are those of the format table: the formats
// --render writes, and those --scale enlarges and --axes draws over.
TEST(CommandLineTest, HelpNamesTheFormatsOfTheTable)
{
    // The help is wrapped into a column, so a list of formats may run over a line end. Newlines
    // become spaces and runs of spaces shrink to one, which turns "PNG,\n      BMP" into "PNG,
    // BMP" and lets the searches below match wherever the text was wrapped.
    std::string help;
    for (const char c : HelpText()) {
        const char next = c == '\n' ? ' ' : c;
        // The emptiness test comes before back(), which must not be called on an empty string.
        if (!(next == ' ' && !help.empty() && help.back() == ' '))
            help += next;
    }
    const std::string rasters = FormatNames(PictureKind::Raster);
    const std::string vectors = FormatNames(PictureKind::Vector);
    // The expected phrase is built from the table rather than written out, so a format added to
    // the table fails here until the help names it too.
    EXPECT_NE(help.find("to FILE: " + rasters + " by the suffix, or as vector paths, " + vectors),
              std::string::npos)
        << help;
    // A pointer to a bool member picks the column of the format table, so one lambda serves both
    // the scales and the axes flags. The inner lambda keeps its own copy of the pointer and passes
    // each row's flag to FormatNames as the filter.
    const auto names = [](bool PictureFormatRow::*flag) {
        return FormatNames([flag](const PictureFormatRow& row) { return row.*flag; });
    };
    EXPECT_NE(help.find("--scale N a " + names(&PictureFormatRow::scales) + " picture"), std::string::npos);
    EXPECT_NE(
        help.find("--axes draw the images of the axes over a " + names(&PictureFormatRow::axes) + " picture"),
        std::string::npos);
    EXPECT_NE(help.find("write an animated " + FormatNames(PictureKind::Animation) + ","), std::string::npos);
}

// The options' descriptions are filled into one column within the help's
// width: a line is at most 75 characters (the usage aside), and a line that
// goes on a description starts at its column.
TEST(CommandLineTest, HelpKeepsItsColumns)
{
    const std::string& help = HelpText();
    const std::size_t options = help.find("\nOptions:\n");
    // The first blank line after the heading ends the list of options. If the heading is missing,
    // options + 1 wraps round to 0, so this search is still valid and the assertion below reports
    // the failure.
    const std::size_t after = help.find("\n\n", options + 1);
    ASSERT_NE(options, std::string::npos);
    // Starts after the first newline, which leaves out the usage line that may be wider than 75
    // characters.
    std::size_t lineStart = help.find('\n') + 1;
    while (lineStart < help.size()) {
        // The walk relies on the help ending in a newline, which HelpNamesEveryOptionAndExitStatus
        // checks. After the last line, end + 1 then equals the size of the text and the loop
        // stops.
        const std::size_t end = help.find('\n', lineStart);
        const std::string line = help.substr(lineStart, end - lineStart);
        EXPECT_LE(line.size(), 75u) << line;
        // The heading "\nOptions:\n" is 10 characters long, so options + 10 is where the first
        // option's line starts, and the lines after it are candidates for a continuation. Such a
        // line must have exactly 18 spaces before its text: fewer fails starts_with, and more puts
        // a space at index 18.
        if (lineStart > options + 10 && lineStart < after && !line.starts_with("  -")) {
            EXPECT_TRUE(line.starts_with(std::string(18, ' ')) && line[18] != ' ') << line;
        }
        // An option has columns 2 to 15 for its name, then a gap of two spaces, and its meaning
        // starts at column 18. "  --turntable FILE" is exactly 18 characters long, so it is
        // skipped here and its meaning belongs on the next line. "  --visibility V" is 16 long and
        // just leaves room for the gap.
        if (line.starts_with("  -") && line.size() > 18) {
            EXPECT_EQ(line.substr(16, 2), "  ") << line;
            EXPECT_NE(line[18], ' ') << line;
        }
        lineStart = end + 1;
    }
}

// The help names every option the parser knows and what each exit status
// means; it begins with the usage that a refusal prints (capitalised, as
// help2man looks for it).
TEST(CommandLineTest, HelpNamesEveryOptionAndExitStatus)
{
    const std::string& help = HelpText();
    const std::string usage = kUsage;
    // This is an assertion because the next line cuts off the first 7 characters, the length of
    // "usage: ", and puts the capitalised word in their place.
    ASSERT_TRUE(usage.starts_with("usage: palvoran ")) << usage;
    EXPECT_TRUE(help.starts_with("Usage: " + usage.substr(7) + "\n")) << help;
    EXPECT_TRUE(help.ends_with("\n"));
    for (const char* option : {"--render FILE", "--x1 TEXT", "--x2 TEXT", "--y1 TEXT", "--alfa TEXT",
                               "--beta TEXT", "--scale N", "--axes", "--turntable FILE", "--from A", "--to B",
                               "--step S", "--delay MS", "--visibility V", "-h, --help", "-v, --version"}) {
        // Each at the start of a line, its meaning after it or on the next.
        const auto at = help.find(std::string("\n  ") + option);
        // A missing option must stop the test here, since the position is used for arithmetic on
        // the next line.
        ASSERT_NE(at, std::string::npos) << option;
        // The 3 skips the newline and two spaces that were put before the option in the search, so
        // this is the character right after its text. Without this check "--scale N" would also be
        // found in a line that said "--scale NUM".
        const char after = help[at + 3 + std::strlen(option)];
        EXPECT_TRUE(after == ' ' || after == '\n') << option;
    }
    EXPECT_NE(help.find("Qt's own options"), std::string::npos);
    // The status lines are searched from this heading on, so a similar line earlier in the help
    // cannot satisfy them. The position is that of the newline before the heading, and the newline
    // after the heading is the one that "\n  0  " may begin with.
    const auto statusAt = help.find("\nExit status:\n");
    ASSERT_NE(statusAt, std::string::npos);
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  "})
        EXPECT_NE(help.find(status, statusAt), std::string::npos) << status;
    EXPECT_TRUE(std::string(kVersion).starts_with("palvoran ")) << kVersion;
}

TEST(CommandLineTest, TextsAreTakenAsTheyAre)
{
    // The parser hands on texts without judging them as numbers: "1e5x" is kept, and so is the
    // leading space of " 30". A word such as "-2" after --x1 is a value, although it begins with a
    // dash. An empty text is accepted for --y1, whereas an empty file name for --render is
    // refused.
    const CommandLine c =
        Parse({"--render", "out.ppm", "--x1", "-2", "--x2=1e5x", "--y1", "", "--alfa", "-", "--beta", " 30"});
    ASSERT_EQ(c.action, Action::Render);
    EXPECT_EQ(c.file, "out.ppm");
    EXPECT_EQ(c.x1, "-2");
    EXPECT_EQ(c.x2, "1e5x");
    EXPECT_EQ(c.y1, "");
    EXPECT_EQ(c.alfa, "-");
    EXPECT_EQ(c.beta, " 30");

    // A value that begins with "--" is given after '='; "-" is a value.
    const CommandLine d = Parse({"--x1=--5", "--render", "-", "--alfa", "-h5", "--beta=-h"});
    // As a separate word "--5" would be read as an option and --x1 would lack its value, so the
    // '=' form is needed. "-h5" may stand alone because it is not an option the parser knows, but
    // "-h" is one, which is why --beta has to take it after '='.
    ASSERT_EQ(d.action, Action::Render) << d.problem;
    EXPECT_EQ(d.file, "-");
    EXPECT_EQ(d.x1, "--5");
    EXPECT_EQ(d.alfa, "-h5");
    EXPECT_EQ(d.beta, "-h");
}

TEST(CommandLineTest, VisibilityGoesWithRasterPicturesAndTheTurntable)
{
    struct Case {
        std::vector<const char*> args;
        core::Visibility visibility;
        const char* problem; // empty when taken
    };
    // Leaving the option out gives the same setting as see-through. Vector pictures take it as
    // well: a.pdf with hidden-dashed is accepted. A word must match in full, so "hidden" is
    // refused and not completed. In the last row the option is fine in itself, but it counts as an
    // input option and needs a file to go with.
    const Case cases[] = {
        {{"--render", "a.png"}, core::Visibility::SeeThrough, ""},
        {{"--render", "a.png", "--visibility", "hidden-dashed"}, core::Visibility::HiddenDashed, ""},
        {{"--render", "a.ppm", "--scale", "3", "--visibility=hidden-removed"},
         core::Visibility::HiddenRemoved,
         ""},
        {{"--turntable", "t.gif", "--visibility", "hidden-removed"}, core::Visibility::HiddenRemoved, ""},
        {{"--render", "a.svg", "--visibility", "see-through"}, core::Visibility::SeeThrough, ""},
        {{"--render", "a.png", "--visibility", "hidden"},
         core::Visibility::SeeThrough,
         "option '--visibility' takes see-through, hidden-dashed or hidden-removed, not 'hidden'"},
        {{"--render", "a.pdf", "--visibility", "hidden-dashed"}, core::Visibility::HiddenDashed, ""},
        {{"--visibility", "hidden-dashed"},
         core::Visibility::SeeThrough,
         "the input options go with --render FILE or --turntable FILE"},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.problem, c.problem) << c.args.back();
        // The setting is compared only for accepted lines. In the refused rows the visibility
        // merely fills the field and is not checked.
        if (parsed.problem.empty()) {
            EXPECT_EQ(parsed.visibility, c.visibility) << c.args.back();
        }
    }
}

TEST(CommandLineTest, OptionsLeftOutStayUnset)
{
    const CommandLine c = Parse({"--render", "out.png", "--beta", "45"});
    // An option that was left out must be told apart from one given an empty text, which
    // TextsAreTakenAsTheyAre reads back as "". Testing the fields as booleans checks that they are
    // unset, not merely empty.
    EXPECT_FALSE(c.x1 || c.x2 || c.y1 || c.alfa);
    EXPECT_EQ(c.beta, "45");
}

// The turntable's frames are counted from the range alone, however wide.
TEST(CommandLineTest, TurntableFramesAreCounted)
{
    struct Case {
        std::vector<const char*> range;
        std::int64_t frames;
    };
    // The count is the whole number of steps that fit between the ends, plus one for the start.
    // From 80 to 99 by 10 gives 80 and 90, so 2 frames, and the end itself need not be reached.
    // From 10 to 1 by -4 gives 10, 6 and 2, so 3. Equal ends give one frame whatever the sign of
    // the step. The widest range by 1 gives 199999998 + 1 = 199999999, and with a step of 99999998
    // the third frame is at 99999997, short of the end.
    const Case cases[] = {
        {{}, 89},
        {{"--from", "80", "--to", "100", "--step", "10"}, 3},
        {{"--from", "80", "--to", "99", "--step", "10"}, 2},
        {{"--from", "10", "--to", "1", "--step", "-4"}, 3},
        {{"--from", "10", "--to", "10", "--step", "-5"}, 1},
        {{"--from", "1", "--to", "359", "--step", "2"}, 180},
        {{"--from", "-99999999", "--to", "99999999"}, 199999999},
        {{"--from", "99999999", "--to", "-99999999", "--step", "-1"}, 199999999},
        {{"--from", "-99999999", "--to", "99999999", "--step", "99999999"}, 3},
        {{"--from", "99999999", "--to", "-99999999", "--step", "-99999999"}, 3},
        {{"--from", "-99999999", "--to", "99999999", "--step", "99999998"}, 3},
    };
    for (const Case& c : cases) {
        // The range options are refused without --turntable, so each row is put after it. The
        // empty row then counts the frames of the default range.
        std::vector<const char*> args{"--turntable", "t.gif"};
        args.insert(args.end(), c.range.begin(), c.range.end());
        const CommandLine parsed = Parse(args);
        ASSERT_EQ(parsed.action, Action::Turntable) << parsed.problem;
        EXPECT_EQ(TurntableFrames(parsed), c.frames)
            << parsed.from << " to " << parsed.to << " by " << parsed.step;
    }
    // A range the command line refuses has no frame.
    CommandLine wrongWay;
    // The fields are set by hand because the parser would answer such a range with a refusal, so
    // TurntableFrames would not get to see it. A step of -1 leads away from an end that lies above
    // the start, and the count must be 0, not a negative number.
    wrongWay.from = -99999999;
    wrongWay.to = 99999999;
    wrongWay.step = -1;
    EXPECT_EQ(TurntableFrames(wrongWay), 0);
    // A step of 0 would stay at the start without end, and here too the count must be 0.
    wrongWay.step = 0;
    EXPECT_EQ(TurntableFrames(wrongWay), 0);
}

} // namespace
