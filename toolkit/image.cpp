#include "image.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tk {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    if (parent && parent->isVisible())
        show();
}

int TImage::Width() const { return static_cast<int>(std::lround(width() / unit_)); }

int TImage::Height() const { return static_cast<int>(std::lround(height() / unit_)); }

void TImage::SetWidth(int w) { resize(static_cast<int>(std::lround(w * unit_)), height()); }

void TImage::SetHeight(int h) { resize(width(), static_cast<int>(std::lround(h * unit_))); }

void TImage::SetAlign(TAlign align)
{
    align_ = align;
    ApplyAlign(this, align);
}

void TImage::Repaint() { repaint(); }

void TImage::paintEvent(QPaintEvent* event)
{
    const QImage view = ImageOf(picture_.Bitmap());
    if (view.isNull())
        return;
    QPainter painter(this);
    PaintPicture(painter, *this, view, event->region());
}

int PictureScale(qreal devicePixelRatio)
{
    const qreal rounded = std::round(devicePixelRatio);
    return rounded >= 1 && rounded <= 64 ? static_cast<int>(rounded) : 1;
}

double PictureUnit(qreal devicePixelRatio)
{
    return devicePixelRatio > 0 ? PictureScale(devicePixelRatio) / devicePixelRatio : 1;
}

void PaintPicture(QPainter& painter, const QWidget& widget, const QImage& picture, const QRegion& region)
{
    const qreal ratio = widget.devicePixelRatioF();
    const int scale = PictureScale(ratio);
    // A picture pixel in the widget's logical units.
    const qreal unit = scale / ratio;
    // The first pixel on a device pixel's edge, wherever the widget lies in
    // its window: at a fractional ratio a logical position may fall inside
    // a device pixel.
    const QPointF device = QPointF(widget.mapTo(widget.window(), QPoint(0, 0))) * ratio;
    const QPointF shift((std::floor(device.x()) - device.x()) / ratio,
                        (std::floor(device.y()) - device.y()) / ratio);
    painter.save();
    painter.setClipRegion(region);
    painter.translate(shift);
    // In bands that Qt paints on this thread, counted in device pixels.
    const int rows = std::max(1, BandRows(picture.width() * scale) / scale);
    for (int top = 0; top < picture.height(); top += rows) {
        const int height = std::min(rows, picture.height() - top);
        const QRectF target(0, top * unit, picture.width() * unit, height * unit);
        if (!region.intersects(target.toAlignedRect()))
            continue;
        QImage band(picture.constScanLine(top), picture.width(), height, picture.bytesPerLine(),
                    picture.format());
        band.setDevicePixelRatio(ratio / scale);
        painter.drawImage(target.topLeft(), band);
    }
    painter.restore();
}

} // namespace tk
