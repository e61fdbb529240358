#include "windows/axes_overlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <new>

#include "Graph3d_2005/Graph3d.h"
#include "pictures/axes_picture.h"
#include "toolkit/image.h"

const QColor& AxesOverlay::Colour()
{
    static const QColor blue(kAxesColour.red, kAxesColour.green, kAxesColour.blue);
    return blue;
}

AxesOverlay::AxesOverlay(TDraw3D& view, std::function<std::optional<QImage>()> shown)
    : QWidget(view.Image), shown_(std::move(shown))
{
    // Over the image, seen through, and deaf to the mouse, which turns the view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(view.Image->rect());
    view.Image->installEventFilter(this);
    hide();
}

bool AxesOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(static_cast<QWidget*>(watched)->rect());
    return QWidget::eventFilter(watched, event);
}

void AxesOverlay::paintEvent(QPaintEvent* event)
{
    // Short of memory the figure is left out this time: the picture itself
    // shows through, and nothing is thrown into the event loop.
    std::optional<QImage> picture;
    try {
        picture = shown_();
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!picture)
        return;
    QPainter painter(this);
    tk::PaintPicture(painter, *this, *picture, event->region());
}
