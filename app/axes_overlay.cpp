#include "axes_overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Graph3d_2005/Graph3d.h"

namespace {

// Long enough to reach past the surface, which lies within half a unit of
// the origin along each axis.
constexpr double kAxisLength = 0.8;

double Length(const Point2D& v) { return std::hypot(v.x, v.y); }

double Degrees(const Point2D& a, const Point2D& b)
{
    const double la = Length(a);
    const double lb = Length(b);
    if (!(la > 0) || !(lb > 0))
        return NAN;
    const double c = std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 180 / M_PI;
}

// Text with a white halo, so that it reads over the mesh.
void Label(QPainter& painter, const QPointF& at, const QString& text)
{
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

AxesFigure AxesFigureOf(const TDraw3D& view)
{
    AxesFigure figure;
    // Plain doubles: the overlay is for the eye, and reading it must never fail.
    const auto pixel = [&view](double x, double y) {
        return QPointF(view.ScaleX * x + view.OffsetX + 0.5, view.OffsetY - view.ScaleY * y + 0.5);
    };
    const Point2D axes[3] = {view.AxisX, view.AxisY, view.AxisZ};
    if (view.ScaleX == 0 || view.ScaleY == 0)
        return figure;
    figure.origin = pixel(0, 0);
    for (int k = 0; k < 3; ++k) {
        figure.ends[k] = pixel(kAxisLength * axes[k].x, kAxisLength * axes[k].y);
        figure.ratios[k] = Length(axes[k]);
    }
    figure.angles = {Degrees(axes[0], axes[1]), Degrees(axes[1], axes[2]), Degrees(axes[2], axes[0])};
    const auto finite = [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    figure.valid = finite(figure.origin) && finite(figure.ends[0]) && finite(figure.ends[1]) && finite(figure.ends[2]);
    return figure;
}

QString TwoDecimals(double value) { return std::isfinite(value) ? QString::number(value, 'f', 2) : QString("-"); }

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
    const char* const names[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        const QPointF end = figure.ends[k];
        const QPointF d = end - figure.origin;
        const double length = std::hypot(d.x(), d.y());
        painter.drawLine(figure.origin, end);
        if (length > 0) {
            // An arrowhead, and the label a little beyond the end.
            const QPointF u = d / length;
            const QPointF n(-u.y(), u.x());
            painter.drawLine(end, end - 8 * u + 4 * n);
            painter.drawLine(end, end - 8 * u - 4 * n);
            Label(painter, end + 10 * u + QPointF(-4, 4), QString("%1 %2").arg(names[k], TwoDecimals(figure.ratios[k])));
        }
    }
    // The angles between the images, written between each pair of axes.
    const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    const char* const pairNames[3] = {"xy", "yz", "zx"};
    for (int k = 0; k < 3; ++k) {
        QPointF between = (figure.ends[pairs[k][0]] + figure.ends[pairs[k][1]]) / 2 - figure.origin;
        const double length = std::hypot(between.x(), between.y());
        if (length > 0)
            between *= 55 / length;
        const QString text = QString("%1 %2\u00b0").arg(pairNames[k], TwoDecimals(figure.angles[k]));
        // Centred on its point.
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
        Label(painter, figure.origin + between + QPointF(-width / 2, 4), text);
    }
}
