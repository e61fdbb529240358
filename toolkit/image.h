#pragma once
// An image control that shows its picture's bitmap unscaled, top left pixel
// at the control's top left corner.
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "controls.h"
#include "graphics.h"

namespace tk {

// How many device pixels a picture's pixel takes on a screen of this
// device pixel ratio: the ratio rounded to a whole number, at least one, so
// that every pixel of the picture is a square of whole device pixels.
int PictureScale(qreal devicePixelRatio);

// Paints `picture` unscaled in picture pixels, its top left pixel at the
// widget's top left corner, each pixel PictureScale device pixels wide,
// within `region`.
void PaintPicture(QPainter& painter, const QWidget& widget, const QImage& picture, const QRegion& region);

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);

    TPicture& Picture() { return picture_; }
    TCanvas& Canvas() { return picture_.Bitmap().Canvas(); }

    // The control's own size (not the bitmap's).
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetWidth(int w);
    void SetHeight(int h);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // Repaints at once.
    void Repaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPicture picture_;
    TAlign align_ = TAlign::alNone;
};

} // namespace tk
