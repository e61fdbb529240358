/*
 * Puts a picture on a page, as vector strokes when a vector form is given and as squares of colour
 * otherwise. PrintPage picks the route: PDF output is made in memory and then saved, any other
 * output is painted straight on the printer. Both routes share PrintPicture, which fits the
 * picture into the printable area and reports failure as false.
 */
#include "windows/print_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>

#include "pictures/picture_file.h"
#include "pictures/quoted.h"

// The smaller of the two ratios keeps the proportions and the whole picture inside: 400 x 300 in
// an area of 1000 x 600 gives min(2.5, 2) = 2, so 800 x 600 with 100 free on the left and right.
// An empty size gives a zero rectangle at the centre, before anything is divided by it.
QRectF FittedRect(const QSizeF& picture, const QRectF& area)
{
    if (picture.isEmpty() || area.isEmpty())
        return QRectF(area.center(), QSizeF(0, 0));
    const double scale = std::min(area.width() / picture.width(), area.height() / picture.height());
    QRectF fitted(QPointF(0, 0), picture * scale);
    fitted.moveCenter(area.center());
    return fitted;
}

void PaintVectorPicture(QPainter& painter, const VectorPicture& picture, const QRectF& target)
{
    painter.save();
    // Set before the translation and scaling, since target is in the caller's coordinates;
    // restore() undoes all three.
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.scale(target.width() / picture.width, target.height() / picture.height);
    painter.fillRect(QRectF(0, 0, picture.width, picture.height), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const VectorPath& path : picture.paths) {
        const bool round = path.width > 1;
        // Flat caps keep dashes at their length, where other caps would eat into the gaps. A
        // square cap adds half the width at each end: a line of width 1 from pixel 2 to pixel 5
        // runs from 2.5 to 5.5 and so covers 2 to 6, both end pixels whole.
        QPen pen(QColor(path.colour.red, path.colour.green, path.colour.blue), path.width, Qt::SolidLine,
                 path.dashes ? Qt::FlatCap
                 : round     ? Qt::RoundCap
                             : Qt::SquareCap,
                 Qt::RoundJoin);
        if (path.dashes) {
            // Qt counts dashes in pen widths.
            const double width = path.width;
            // With width 2, 6 on and 3 off become 3 and 1.5.
            pen.setDashPattern({path.dashes->on / width, path.dashes->off / width});
            pen.setDashOffset(path.dashes->offset / width);
        }
        painter.setPen(pen);
        QPainterPath strokes;
        // Pixel centres are at half units.
        for (const auto& run : path.runs) {
            // Each run must hold at least one point.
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
    const double sx = target.width() / raster.width();
    const double sy = target.height() / raster.height();
    painter.save();
    // Smoothed edges at fractional positions would leave pale seams between neighbouring
    // rectangles.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(target, Qt::white);
    for (int y = 0; y < raster.height(); ++y) {
        int x = 0;
        while (x < raster.width()) {
            const QRgb colour = raster.pixel(x, y);
            int end = x + 1;
            while (end < raster.width() && raster.pixel(end, y) == colour)
                ++end;
            // White is already laid down by the fill above, so only other colours cost a
            // rectangle. Pixels 1 and 2 of one colour at sx = 4 become one rectangle from 4 to 12.
            if (colour != qRgb(255, 255, 255))
                painter.fillRect(QRectF(target.left() + x * sx, target.top() + y * sy, (end - x) * sx, sy),
                                 QColor(colour));
            x = end;
        }
    }
    painter.restore();
}

// The dpi must be the device's own resolution, as it turns the page layout into the painter's
// units. The raster is used only when there is no vector.
bool PrintPicture(QPagedPaintDevice& device, int dpi, const std::optional<VectorPicture>& vector,
                  const QImage& raster)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter's origin is the printable area's top left corner.
    const QRect printable = device.pageLayout().paintRectPixels(dpi);
    const QRectF area(0, 0, printable.width(), printable.height());
    if (vector) {
        PaintVectorPicture(painter, *vector, FittedRect(QSizeF(vector->width, vector->height), area));
    } else {
        PaintRaster(painter, raster, FittedRect(raster.size(), area));
    }
    return painter.end();
}

std::string PdfPage(const QPrinter& printer, const std::optional<VectorPicture>& vector, const QImage& raster)
{
    QByteArray bytes;
    {
        // Declared in this order, the writer goes before the buffer it writes to, and both are
        // gone before bytes is read.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return {};
        QPdfWriter writer(&buffer);
        // These settings come before PrintPicture, whose painter starts the document.
        writer.setPdfVersion(printer.pdfVersion());
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        if (!PrintPicture(writer, writer.resolution(), vector, raster))
            return {};
    }
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string PrintPage(QPrinter& printer, const std::optional<VectorPicture>& vector, const QImage& raster)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Qt's engine would write the file itself, and says nothing when
        // the disk is full: the page is made in memory and written here.
        const std::string path = QFile::encodeName(printer.outputFileName()).toStdString();
        const std::string page = PdfPage(printer, vector, raster);
        // Empty bytes are how PdfPage reports failure.
        if (page.empty())
            return "cannot write " + Quoted(path) + ": the page could not be made";
        return SaveBytes(page, path);
    }
    // The printer's state is asked after painting, to catch an error that painter.end() did not
    // report.
    if (!PrintPicture(printer, printer.resolution(), vector, raster) ||
        printer.printerState() == QPrinter::Error)
        return "cannot print on " + Quoted(printer.printerName().toStdString());
    return {};
}
