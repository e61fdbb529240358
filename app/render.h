#pragma once
// Drawing the picture without a display and writing it to a file.
#include "command_line.h"

// Creates the program's windows on the offscreen platform, enters the texts
// of `request` into the controls as a user would type them, presses "Start"
// and writes the bitmap.  Returns the process's exit status: 0, or 1 after an
// arithmetic error or a file that could not be written (reported on stderr).
int Render(int argc, char** argv, const CommandLine& request);
