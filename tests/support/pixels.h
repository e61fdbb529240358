#pragma once
// Reading a bitmap's pixels in tests, through the bitmap's own byte order
// (which the bitmap tests check byte by byte).
#include <cstddef>

#include "core/bitmap.h"

// The colour of one pixel; each call fetches its row anew.
inline core::TRgb PixelAt(const core::TBitmap& bitmap, int column, int row)
{
    return core::LoadPixel(bitmap.ScanLine(row), static_cast<std::size_t>(column));
}
