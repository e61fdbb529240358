#pragma once
// What the view window offers beyond showing the picture, wired to its
// actions, keys and menu: saving, copying and printing the picture, the
// axes over it, the visibility, turning, zooming, moving and resetting the
// view (the mouse's part in view_steering.h, the rules in the panel
// model), bringing the control panel back, and the help and about windows.
#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/panel_model.h"
#include "pictures/axes_figure.h"
#include "pictures/vector_picture.h"
#include "toolkit/graphics.h"

class AxesOverlay;
class QAction;
class QPrinter;
class TControl_Panel;
class TDraw3D;

class ViewerActions : public QObject {
    Q_OBJECT
public:
    ViewerActions(TDraw3D& view, TControl_Panel& panel);

    // Asks for a file name and writes the picture; a failure is reported in
    // a message box.  The dialog opens in the folder last saved into.
    void SavePictureAs();
    // Puts the picture on the clipboard as an image, every pixel as drawn.
    void CopyPicture();
    // Asks for a printer and prints the picture on one page.
    void Print();
    void PrintTo(QPrinter& printer);
    // The vector picture of what the view window shows, when the panel says
    // it is the whole drawing of the inputs last read (no path before any
    // drawing); none when a field was left with other values since or an
    // error cut the picture short.
    std::optional<VectorPicture> ShownVectorPicture();
    void ShowControlPanel();
    // The windows of help (F1) and about; one of each, brought to the front
    // when asked for again.
    void ShowHelp();
    void ShowAbout();
    // The axis images over the picture (off at the start).
    void ShowAxes(bool shown);
    bool AxesShown() const;
    // The figure shown over the picture: while "Show Axes" is on and the
    // picture is a drawing that ended without an error.
    std::optional<AxesFigure> ShownAxes() const;
    // The picture as the window shows it, the figure included: what Copy,
    // Save and Print take, into `shown`.
    void ShownPicture(tk::TBitmap& shown) const;
    QImage ShownImage() const;
    // Turns the angles by a mouse movement of (dx, dy) pixels, one degree a
    // pixel, within the spin edits' range, through the panel: one redraw.
    void Turn(int dx, int dy);

    // Steps of the world window of the picture shown (before any drawing,
    // of the fields): each writes the x and y fields' texts and presses
    // "Start" through the panel.  A step that would end in an arithmetic
    // error is not taken: the view stays and the program beeps.
    // Narrows the window by kZoomFactor a notch (widens it for negative
    // ones) about the point of the picture at `pixel` (image coordinates).
    void Zoom(int notches, QPointF pixel);
    // The same about the middle of the picture.
    void ZoomAtCentre(int notches);
    // Moves the picture by (dx, dy) pixels.
    void Pan(int dx, int dy);
    // Back to the design inputs, the angles included, and "Start".
    void ResetView();

private:
    // Opens the context menu at a point of the screen; returns when it closes.
    void PopupMenu(const QPoint& globalPos);

    TDraw3D& view_;
    TControl_Panel& panel_;
    QAction* save_;
    QAction* copy_;
    QAction* print_;
    QAction* showPanel_;
    QAction* showAxes_;
    QAction* resetView_;
    // Where the last picture was saved; empty before the first.
    QString saveFolder_;
    // "See-through", "Hidden dashed", "Hidden removed", one of them checked.
    QAction* visibility_[3];
    QAction* help_;
    QAction* about_;
    QPointer<QDialog> helpWindow_;
    QPointer<QDialog> aboutWindow_;
    AxesOverlay* axes_;
};
