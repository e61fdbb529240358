#include "image.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tk {

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    if (parent && parent->isVisible())
        show();
}

void TImage::SetWidth(int w) { resize(w, height()); }

void TImage::SetHeight(int h) { resize(width(), h); }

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
    painter.setClipRegion(event->region());
    // Unscaled, top left pixel at the control's top left corner; the widget
    // clips what lies beyond it.  In bands that Qt paints on this thread.
    const int rows = BandRows(view.width());
    for (int top = 0; top < view.height(); top += rows) {
        const int height = std::min(rows, view.height() - top);
        if (!event->region().intersects(QRect(0, top, view.width(), height)))
            continue;
        const QImage band(view.constScanLine(top), view.width(), height, view.bytesPerLine(), view.format());
        painter.drawImage(QPoint(0, top), band);
    }
}

} // namespace tk
