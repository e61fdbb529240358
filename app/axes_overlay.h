#pragma once
// "Show Axes": the images of the x, y and z axes drawn over the view
// window's picture, never into its bitmap, from the axonometry that the
// last drawing computed, with the foreshortening ratios and the angles
// between the axis images.
#include <QString>
#include <QWidget>

#include <array>

class TDraw3D;

// What the overlay shows, in the image's pixels (centres at half units).
struct AxesFigure {
    bool valid = false;          // false until a drawing has set the mapping
    QPointF origin;              // the image of the origin
    std::array<QPointF, 3> ends; // where each axis image ends
    std::array<double, 3> ratios{};  // foreshortening of x, y, z
    std::array<double, 3> angles{};  // degrees between x-y, y-z, z-x
};

// Read from the view window's fields; never throws.
AxesFigure AxesFigureOf(const TDraw3D& view);

// Two decimals, as the overlay writes every number.
QString TwoDecimals(double value);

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
