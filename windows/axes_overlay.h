#pragma once
// "Show Axes": the axes figure shown over the view window's picture by a
// widget of its own, never drawn into the picture's bitmap.  It shows the
// picture with the figure as the exports write it; nothing while there is
// no figure, so the picture itself shows through.
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class TDraw3D;

class AxesOverlay : public QWidget {
    Q_OBJECT
public:
    // `shown` gives the picture with its figure, or none.
    AxesOverlay(TDraw3D& view, std::function<std::optional<QImage>()> shown);
    static const QColor& Colour();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<std::optional<QImage>()> shown_;
};
