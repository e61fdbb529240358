#pragma once
// The turntable: an animated GIF of the picture turning about the vertical
// axis, one frame per horizontal angle.
#include <cstdint>

#include "front/command_line.h"

// How many horizontal angles the turntable of `request` has: from, from +
// step, ... up to to; 0 when there is none.  Counted, never listed.
std::int64_t TurntableFrames(const CommandLine& request);

// Draws one frame for each horizontal angle from request.from to request.to
// in steps of request.step, each exactly the picture --render draws for that
// angle with the other inputs of `request`, and writes them, looping, to
// request.file as they are made, in memory bounded whatever their number;
// the target is checked before the first frame is drawn.  A frame whose
// angle gives an error report is left out and named on standard error.
// Returns the process's exit status: 0, or 1 when no frame could be drawn (no
// file is then written) or the file could not be written.  Throws
// std::bad_alloc when memory runs out.
int Turntable(const CommandLine& request);
