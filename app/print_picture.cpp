/*
 * Paints a picture on a printer page, as vector strokes if there are any and otherwise pixel by
 * pixel. PrintPicture opens the painter, has FittedRect compute the target rectangle and passes it
 * to one of the two paint functions. Both save the painter's state and restore it, so they can be
 * used on other painters too.
 */
#include "print_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPrinter>

#include <algorithm>

QRectF FittedRect(const QSizeF& picture, const QRectF& area)
{
    // Keeps the divisions below away from zero; the result is then an empty rectangle at the
    // area's centre.
    if (picture.isEmpty() || area.isEmpty())
        return QRectF(area.center(), QSizeF(0, 0));
    // The tighter direction decides. A 500 by 505 picture in a 1000 by 2000 area has ratios 2 and
    // about 3.96, so it becomes 1000 by 1010 with its top at 495.
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    QRectF fitted(QPointF(0, 0), picture * scale);
    fitted.moveCenter(area.center());
    return fitted;
}

// The picture's width and height must not be zero, and each run needs at least one point.
void PaintVectorPicture(QPainter& painter, const VectorPicture& picture, const QRectF& target)
{
    painter.save();
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    // From here on coordinates are picture pixels. Pen widths scale along: a stroke of width 3 at
    // scale 2 comes out 6 units wide.
    painter.scale(target.width() / picture.width, target.height() / picture.height);
    painter.fillRect(QRectF(0, 0, picture.width, picture.height), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const VectorPath& path : picture.paths) {
        const bool round = path.width > 1;
        QPen pen(QColor(path.colour.red, path.colour.green, path.colour.blue), path.width, Qt::SolidLine,
                 round ? Qt::RoundCap : Qt::SquareCap, Qt::RoundJoin);
        painter.setPen(pen);
        // All runs of a path go into one QPainterPath, each started by moveTo so that separate
        // runs are not joined.
        QPainterPath strokes;
        // Pixel centres are at half units.
        for (const auto& run : path.runs) {
            strokes.moveTo(run.front().x + 0.5, run.front().y + 0.5);
            for (std::size_t i = 1; i < run.size(); ++i)
                strokes.lineTo(run[i].x + 0.5, run[i].y + 0.5);
        }
        painter.drawPath(strokes);
    }
    painter.restore();
}

void PaintRaster(QPainter& painter, const QImage& raster, const QRectF& target)
{
    // Every pixel a sharp square of its colour, runs of one colour along a
    // row as one rectangle: an image handed to a printer may be smoothed
    // when enlarged, or compressed with loss on the way.
    if (raster.isNull())
        return;
    // Device units per picture pixel, usually no whole number; the rectangles below therefore use
    // floating-point coordinates.
    const double sx = target.width() / raster.width();
    const double sy = target.height() / raster.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(target, Qt::white);
    for (int y = 0; y < raster.height(); ++y) {
        int x = 0;
        while (x < raster.width()) {
            const QRgb colour = raster.pixel(x, y);
            // `end` is one past the run's last pixel. A run from x 10 to end 14 at sx 2 starts 20
            // units from the left and is 8 wide.
            int end = x + 1;
            while (end < raster.width() && raster.pixel(end, y) == colour)
                ++end;
            // White runs are skipped, as the ground is already white.
            if (colour != qRgb(255, 255, 255))
                painter.fillRect(QRectF(target.left() + x * sx, target.top() + y * sy, (end - x) * sx, sy),
                                 QColor(colour));
            x = end;
        }
    }
    painter.restore();
}

void PrintPicture(QPrinter& printer, const std::optional<VectorPicture>& vector, const QImage& raster)
{
    QPainter painter(&printer);
    // The printer could not be opened for painting; nothing is printed and the caller is not told.
    if (!painter.isActive())
        return;
    // The painter's origin is the printable area's top left corner.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    // Only the printable rectangle's size is used; its offset is already in the painter's origin
    // and would count twice.
    const QRectF area(0, 0, printable.width(), printable.height());
    if (vector) {
        PaintVectorPicture(painter, *vector, FittedRect(QSizeF(vector->width, vector->height), area));
    } else {
        PaintRaster(painter, raster, FittedRect(raster.size(), area));
    }
}
