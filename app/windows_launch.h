#pragma once
// The windows are a program of their own, so that the command line,
// --render and the picture files never load Qt: this program becomes that
// one (same process, same arguments) when the windows are asked for.

// The windows' program: beside this program's executable (the build tree),
// else at the configured path relative to that directory (an installed tree).
inline constexpr const char* kWindowsProgram = "palvoran-windows";

// Replaces the process with the windows' program.  Returns only when that
// cannot be done, after saying why in one line on standard error (out of
// memory in the usual words); the exit status is then 1.
int StartWindows(char** argv);
