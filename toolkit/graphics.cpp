#include "graphics.h"

namespace tk {

QImage ImageOf(const TBitmap& bitmap)
{
    if (bitmap.Width() == 0 || bitmap.Height() == 0)
        return QImage();
    // Rows are fetched without counting them as the drawing's fetches.
    const std::uint8_t* first = bitmap.Pixels();
    return QImage(first, bitmap.Width(), bitmap.Height(), static_cast<qsizetype>(bitmap.BytesPerLine()),
                  QImage::Format_BGR888);
}

TPicture::TPicture() : bitmap_(std::make_unique<TBitmap>()) {}

void TPicture::NewBitmap() { bitmap_ = std::make_unique<TBitmap>(); }

} // namespace tk
