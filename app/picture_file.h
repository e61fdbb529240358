#pragma once
// Writing the view window's bitmap to a picture file.
#include <string>

namespace tk {
class TBitmap;
}

// Writes every pixel of `bitmap` losslessly to `path`: PNG, BMP or PPM by the
// file's suffix.  The picture goes to a temporary file beside `path`, which
// then replaces it, so an existing file is never left half-written.
// Returns an empty string on success, otherwise one line saying what failed.
std::string SavePicture(const tk::TBitmap& bitmap, const std::string& path);
