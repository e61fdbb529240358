#pragma once
// The mouse on the view window's picture: the right button opens the menu,
// a drag turns the view one degree a pixel (with Shift held as it began,
// moves the picture), the wheel zooms a whole notch at a time about the
// pointer.
#include <QObject>
#include <QPoint>
#include <QPointF>

#include <functional>

class ViewSteering : public QObject {
    Q_OBJECT
public:
    // What the mouse does, each handed the view's own step.
    struct Steps {
        std::function<void(const QPoint& globalPos)> menu;
        std::function<void(int dx, int dy)> turn;
        std::function<void(int dx, int dy)> pan;
        std::function<void(int notches, QPointF pixel)> zoom;
    };
    // Watches `image`, whose child it becomes.
    ViewSteering(QObject* image, Steps steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* image_;
    Steps steps_;
    bool dragging_ = false;
    // Shift held as the drag began: the drag moves the picture.
    bool panning_ = false;
    QPoint last_;
    // Wheel movement short of a whole notch (120), kept for the next event.
    int wheelRest_ = 0;
};
