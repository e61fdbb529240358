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
// A picture pixel in logical units at that ratio: 1 where the ratio is a
// whole number, 4/3 at 1.5.
double PictureUnit(qreal devicePixelRatio);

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

    // The control's own size (not the bitmap's), in picture pixels.
    int Width() const;
    int Height() const;
    void SetWidth(int w);
    void SetHeight(int h);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    // How many logical units a picture pixel takes (1 unless set).
    void SetPictureUnit(double unit) { unit_ = unit; }
    double Unit() const { return unit_; }

    // Repaints at once.
    void Repaint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPicture picture_;
    TAlign align_ = TAlign::alNone;
    double unit_ = 1;
};

} // namespace tk
