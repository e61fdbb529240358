#include "windows/axes_overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "Graph3d_2005/Graph3d.h"
#include "pictures/axes_figure.h"

namespace {

QPointF Point(const AxesPoint& p) { return {p.x, p.y}; }

// Text with a white halo, so that it reads over the mesh.
void Label(QPainter& painter, const AxesLabel& label)
{
    const QString text = QString::fromLatin1(label.text.c_str());
    QPointF at = Point(label.at);
    if (label.centred)
        at.rx() -= QFontMetricsF(painter.font()).horizontalAdvance(text) / 2;
    QPainterPath path;
    path.addText(at, painter.font(), text);
    painter.save();
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AxesOverlay::Colour());
    painter.drawPath(path);
    painter.restore();
}

} // namespace

const QColor& AxesOverlay::Colour()
{
    static const QColor blue(0, 0, 255);
    return blue;
}

AxesOverlay::AxesOverlay(TDraw3D& view) : QWidget(view.Image), view_(view)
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

void AxesOverlay::paintEvent(QPaintEvent*)
{
    const AxesFigure figure = AxesFigureOf(view_);
    if (!figure.valid)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colour(), 1.5));
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (int k = 0; k < 3; ++k) {
        const QPointF end = Point(figure.ends[k]);
        painter.drawLine(Point(figure.origin), end);
        for (const AxesPoint& head : figure.heads[k])
            painter.drawLine(end, Point(head));
    }
    for (const AxesLabel& label : figure.labels)
        Label(painter, label);
}
