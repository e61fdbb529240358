#pragma once
// The program's command line.
//
// One rule set, whatever the order: every word is an option of the table
// below (or the value of the option before it); an unknown option, a stray
// word, an option given twice or an option without its value refuses the
// whole line.  A value is given as "--name VALUE" or "--name=VALUE"; a value
// that begins with "--" (or is "-h" or "-v") has to take the second form.  A
// line that is otherwise valid and holds --help (-h) or --version (-v) asks
// for that.  Qt's own options (-style NAME, -platform NAME, -display NAME,
// -reverse...) are accepted for the windows and left for QApplication to
// read; --render refuses them.
#include <optional>
#include <string>
#include <string_view>

#include "core/surface.h"

struct CommandLine {
    enum class Action { Windows, Render, Turntable, Help, Version, Usage };
    Action action = Action::Windows;
    std::string file; // --render FILE or --turntable FILE
    std::optional<std::string> x1, x2, y1, alfa, beta;
    int scale = 1;     // --scale: a raster picture enlarged 1 to 8 times
    bool axes = false; // --axes: the axes figure over the picture
    // --visibility: what the surface hides, drawn as it is, dashed or left out
    core::Visibility visibility = core::Visibility::SeeThrough;
    // --turntable: the horizontal angles from, to, in steps of step, each
    // frame shown for delay milliseconds.
    int from = 1;
    int to = 89;
    int step = 1;
    int delay = 100;
    std::string problem; // why the command line was refused: one line
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The one-line usage, the text of --help (the usage first) and of --version.
extern const char* const kUsage;
const std::string& HelpText();
extern const char* const kVersion;
