/*
 * Gives Qt a bitmap's pixels, either as a view of the same memory or as an independent copy, and
 * sizes the bands a large picture is painted in.
 */
#include "graphics.h"

#include <algorithm>
#include <new>

namespace tk {

QImage ImageOf(const TBitmap& bitmap)
{
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        return QImage();
    // Rows are fetched without counting them as the drawing's fetches.
    const std::uint8_t* first = bitmap.Pixels();
    // The const pointer makes the view read-only: writing through the QImage detaches it into its
    // own copy.
    return QImage(first, bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.BytesPerLine()),
                  QImage::Format_BGR888);
}

int BandRows(int width)
{
    constexpr int kPixels = 65536;
    constexpr int kRows = 96;
    // Width 1000 gives 65 rows; width 70000 divides to 0 and is raised to 1.
    return width <= 0 ? kRows - 1 : std::clamp((kPixels - 1) / width, 1, kRows - 1);
}

QImage RgbCopyOf(const TBitmap& bitmap)
{
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        return QImage();
    QImage copy(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    if (copy.isNull())
        throw std::bad_alloc();
    // Rows are fetched without counting them as the drawing's fetches.
    const std::uint8_t* from = bitmap.Pixels();
    for (int y = 0; y < bitmap.Height(); ++y, from += bitmap.BytesPerLine()) {
        // QImage pads rows to four bytes (5 pixels take 16, not 15), so each row's start is asked
        // for.
        std::uint8_t* to = copy.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, to += 3) {
            const TRgb pixel = LoadPixel(from, static_cast<std::size_t>(x));
            to[0] = pixel.red;
            to[1] = pixel.green;
            to[2] = pixel.blue;
        }
    }
    return copy;
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}

// References from Bitmap() dangle afterwards; if allocation throws, the old bitmap stays.
void TPicture::NewBitmap() { bitmap_ = std::make_unique<TBitmap>(); }

} // namespace tk
