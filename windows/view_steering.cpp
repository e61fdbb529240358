#include "windows/view_steering.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "toolkit/application.h"

ViewSteering::ViewSteering(QObject* image, Steps steps)
    : QObject(image), image_(image), steps_(std::move(steps))
{
    image->installEventFilter(this);
}

bool ViewSteering::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the pointer kept at the start: while the view window is
    // being destroyed its image still sends events, after the window's own
    // part is gone.
    if (watched != image_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ContextMenu: {
        steps_.menu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            dragging_ = true;
            panning_ = e->modifiers() & Qt::ShiftModifier;
            last_ = e->position().toPoint();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!dragging_ || !(e->buttons() & Qt::LeftButton))
            return false;
        const QPoint now = e->position().toPoint();
        const QPoint delta = now - last_;
        last_ = now;
        if (panning_)
            tk::Application->Guard([this, delta] { steps_.pan(delta.x(), delta.y()); });
        else
            tk::Application->Guard([this, delta] { steps_.turn(delta.x(), delta.y()); });
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            dragging_ = panning_ = false;
        return false;
    case QEvent::Wheel: {
        // Forward (away from the user) zooms in, a whole notch at a time;
        // finer wheels and touchpads add up to notches.
        auto* e = static_cast<QWheelEvent*>(event);
        wheelRest_ += e->angleDelta().y();
        const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
        wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
        const QPointF at = e->position();
        if (notches != 0)
            tk::Application->Guard([this, notches, at] { steps_.zoom(notches, at); });
        return true;
    }
    default:
        return false;
    }
}
