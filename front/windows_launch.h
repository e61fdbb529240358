#pragma once
// The windows are a program of their own, so that the command line,
// --render and the picture files never load Qt: this program becomes that
// one (same process, same arguments) when the windows are asked for.
#include <string>
#include <vector>

inline constexpr const char* kWindowsProgram = "palvoran-windows";

// Where the windows' program may be, in the order to try, found through
// `self`, a link to this program's executable ("/proc/self/exe"): beside
// it (the build tree), else at the configured place relative to its
// directory (an installed tree).  When `self` cannot be read (no /proc),
// only the installed place, absolute, then the Debian package's when that
// differs; never the working directory or argv[0], which whoever starts the
// program chooses.  `selfError` is then the error of reading it, else 0.
std::vector<std::string> WindowsProgramPlaces(const char* self, int& selfError);

// Replaces the process with the windows' program.  Returns only when that
// cannot be done, after saying why in one line on standard error (out of
// memory in the usual words); the exit status is then 1.
int ExecWindowsProgram(char** argv);
