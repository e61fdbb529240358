#pragma once
// "Show Axes": the axes figure drawn over the view window's picture by a
// widget of its own, never into the picture's bitmap.
#include <QWidget>

class TDraw3D;

class AxesOverlay : public QWidget {
    Q_OBJECT
public:
    explicit AxesOverlay(TDraw3D& view);
    static const QColor& Colour();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TDraw3D& view_;
};
