#pragma once
// The image control's picture and the bitmap's face towards Qt.  The bitmap
// and its canvas are the drawing core's; they are named here as the toolkit
// names them.
#include <QImage>

#include <memory>

#include "core/bitmap.h"

namespace tk {

using core::kBytesPerPixel;
using core::LoadPixel;
using core::StorePixel;
using core::TBitmap;
using core::TCanvas;
using core::TColor;
using core::TPen;
using core::TPixelFormat;
using core::TRgb;

// A QImage (Format_BGR888) sharing the bitmap's memory; valid until the
// bitmap's size changes.  Null for an empty bitmap.
QImage ImageOf(const TBitmap& bitmap);

class TPicture {
public:
    TPicture();
    TBitmap& Bitmap() { return *bitmap_; }
    // Discards the current bitmap and holds a new, empty one.
    void NewBitmap();

private:
    std::unique_ptr<TBitmap> bitmap_;
};

} // namespace tk
