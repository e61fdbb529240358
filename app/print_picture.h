#pragma once
// Printing the picture: the vector picture where it is the one shown, else
// the bitmap itself, fitted to the printable area, centred, its aspect kept.
#include <QImage>
#include <QRectF>

#include <optional>

#include "vector_picture.h"

class QPainter;
class QPrinter;

// The largest rectangle of the picture's aspect centred in `area`.
QRectF FittedRect(const QSizeF& picture, const QRectF& area);

// Paints the paths (white ground, strokes in their colours, widths and caps)
// scaled from pixels into `target`.
void PaintVectorPicture(QPainter& painter, const VectorPicture& picture, const QRectF& target);

// Paints the bitmap's pixels as squares into `target`.
void PaintRaster(QPainter& painter, const QImage& raster, const QRectF& target);

// One page: the vector picture when there is one, otherwise the raster.
void PrintPicture(QPrinter& printer, const std::optional<VectorPicture>& vector, const QImage& raster);
