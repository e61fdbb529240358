#pragma once
// Animated GIF pictures: frames of one size, every pixel kept (the pictures
// have a handful of colours, far below the format's 256), looping for ever.
#include <string>
#include <vector>

#include "core/bitmap.h"

struct GifResult {
    std::string bytes;  // the whole file
    std::string error;  // empty on success, otherwise one line saying why
};

// The frames in order, each shown for `delayCentiseconds` (GIF's unit).
// Throws std::bad_alloc when memory runs out.
GifResult EncodeAnimatedGif(const std::vector<const core::TBitmap*>& frames, int delayCentiseconds);
