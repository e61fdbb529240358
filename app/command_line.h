#pragma once
// The program's command line.
#include <optional>
#include <string>

struct CommandLine {
    enum class Action { Windows, Render, Help, Version, Usage };
    Action action = Action::Windows;
    std::string file;                  // --render FILE
    std::optional<std::string> x1, x2, y1, alfa, beta;
    std::string problem;               // why the command line was refused
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

extern const char* const kUsage;
extern const char* const kVersion;
