#pragma once
// Printing the picture: the vector picture where it is the one shown, else
// the bitmap itself, fitted to the printable area, centred, its aspect kept.
#include <QImage>
#include <QRectF>

#include <optional>
#include <string>

#include "pictures/vector_picture.h"

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// The largest rectangle of the picture's aspect centred in `area`.
QRectF FittedRect(const QSizeF& picture, const QRectF& area);

// Paints the paths (white ground, strokes in their colours, widths and caps)
// scaled from pixels into `target`.
void PaintVectorPicture(QPainter& painter, const VectorPicture& picture, const QRectF& target);

// Paints the bitmap's pixels as squares into `target`.
void PaintRaster(QPainter& painter, const QImage& raster, const QRectF& target);

// One page on `device`, whose resolution is `dpi`: the vector picture when
// there is one, otherwise the raster.  False when the device did not take
// the page.
bool PrintPicture(QPagedPaintDevice& device, int dpi, const std::optional<VectorPicture>& vector,
                  const QImage& raster);

// The page `printer` would print, as the bytes of a PDF file laid out as
// the printer lays it out (page, margins, resolution, title).  Empty when
// the page could not be made.
std::string PdfPage(const QPrinter& printer, const std::optional<VectorPicture>& vector,
                    const QImage& raster);

// Prints the page: to a printer, or, for a printer that writes a PDF file,
// the page from PdfPage written as every picture file is (a new file moved
// into place, nothing left on failure).  Returns an empty string on
// success, otherwise one line saying what failed.
std::string PrintPage(QPrinter& printer, const std::optional<VectorPicture>& vector, const QImage& raster);
