/*
 * Adds saving, a context menu and turning by mouse to the picture of a 3D view. An event filter on
 * the image receives the mouse: a press starts a drag, moves measure from the last position and
 * shift the panel's two spin values, and a release ends it. The save shortcut and the menu share
 * one path, which passes a failure to the application's exception handler.
 */
#include "viewer_actions.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "picture_file.h"
#include "toolkit/application.h"

// The view is the QObject parent, so it deletes this object with itself; the panel is only
// referenced and must outlive any use here.
ViewerActions::ViewerActions(TDraw3D& view, TControl_Panel& panel)
    : QObject(&view), view_(view), panel_(panel), image_(view.Image)
{
    auto* save = new QShortcut(QKeySequence::Save, &view);
    save->setContext(Qt::WindowShortcut);
    connect(save, &QShortcut::activated, this, [this] { SavePictureAs(); });
    view.Image->installEventFilter(this);
}

void ViewerActions::SavePictureAs()
{
    QString file = QFileDialog::getSaveFileName(&view_, "Save Picture As", "palvoran.png",
                                                "PNG picture (*.png);;BMP picture (*.bmp);;PPM picture (*.ppm)");
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += ".png";
    const std::string failure = SavePicture(view_.Image->Picture().Bitmap(), file.toStdString());
    if (!failure.empty())
        tk::Application->HandleException(std::runtime_error(failure));
}

void ViewerActions::ShowControlPanel()
{
    panel_.Show();
    panel_.raise();
    panel_.activateWindow();
}

void ViewerActions::Turn(int dx, int dy)
{
    // As the spin buttons would set them: the value read, moved, kept in range.
    auto turn = [](tk::TSpinEdit* spin, int delta) {
        if (delta == 0)
            return;
        // Added in 64 bits so that the sum cannot overflow before it is clamped: with a maximum of
        // 360, a value of 350 moved by 20 ends at 360.
        const long long next = std::clamp<long long>(static_cast<long long>(spin->Value()) + delta,
                                                     spin->MinValue(), spin->MaxValue());
        spin->SetText(std::to_string(next));
    };
    turn(panel_.SpinEditAlfa, dx);
    turn(panel_.SpinEditBeta, dy);
}

bool ViewerActions::eventFilter(QObject* watched, QEvent* event)
{
    // Compared with the pointer kept at the start: while the view window is
    // being destroyed its image still sends events, after the window's own
    // part is gone.
    if (watched != image_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        QMenu menu(&view_);
        menu.addAction("Save Picture As...", this, [this] { SavePictureAs(); });
        menu.addAction("Show Control Panel", this, [this] { ShowControlPanel(); });
        menu.exec(e->globalPos());
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            dragging_ = true;
            last_ = e->position().toPoint();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The button state is tested as well as the flag, so a drag whose release never reached
        // this filter does not go on turning.
        if (!dragging_ || !(e->buttons() & Qt::LeftButton))
            return false;
        const QPoint now = e->position().toPoint();
        const QPoint delta = now - last_;
        // Moved forward on every step, so each move adds only its own distance: a press at x = 100
        // followed by moves to 103 and 107 turns by 3, then 4.
        last_ = now;
        tk::Application->Guard([this, delta] { Turn(delta.x(), delta.y()); });
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            dragging_ = false;
        // Not consumed, so the image still gets its own release handling.
        return false;
    default:
        return false;
    }
}
