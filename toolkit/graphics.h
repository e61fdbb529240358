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

// Qt paints an image on the calling thread only while it has fewer than 96
// rows and fewer than twice 65,536 pixels; a larger one it converts and
// blends in parts on its global thread pool and waits for them, for ever if
// the pool cannot start a thread (memory short).  The rows of a band
// `width` pixels wide that stays below both (at least one row).
int BandRows(int width);

// A copy of the bitmap in Format_RGB888, made on this thread.  Throws
// std::bad_alloc when there is no memory for it.
QImage RgbCopyOf(const TBitmap& bitmap);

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
