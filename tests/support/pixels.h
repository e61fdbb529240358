#pragma once
// Reading a bitmap's pixels in tests, through the bitmap's own byte order
// (which the toolkit's bitmap tests check byte by byte).
#include <cstddef>

#include "toolkit/graphics.h"

// The colour of one pixel; each call fetches its row anew.
inline tk::TRgb PixelAt(const tk::TBitmap& bitmap, int column, int row)
{
    return tk::LoadPixel(bitmap.ScanLine(row), static_cast<std::size_t>(column));
}
