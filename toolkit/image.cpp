#include "image.h"

#include <QPaintEvent>
#include <QPainter>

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
    // clips what lies beyond it.
    painter.drawImage(QPoint(0, 0), view);
}

} // namespace tk
