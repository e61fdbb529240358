#pragma once
// An image control that shows its picture's bitmap unscaled, top left pixel
// at the control's top left corner.
#include <QWidget>

#include "controls.h"
#include "graphics.h"

namespace tk {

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
