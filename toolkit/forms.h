#pragma once
// Forms: top-level windows built from a design.
#include <QMargins>
#include <QSize>
#include <QWidget>

#include <optional>
#include <string>

#include "application.h"

namespace tk {

class TForm : public QWidget {
    Q_OBJECT
public:
    TForm();
    ~TForm() override;

    // Called by TApplication::CreateForm: CreateDesign(), then OnCreate,
    // then the form is shown if its design marks it visible.
    void Construct();

    std::string Caption() const;
    void SetCaption(const std::string& caption);

    // In picture pixels: see SetPictureUnit.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // How many logical units a picture pixel takes in the client area (1
    // unless set; a window that shows a picture at a whole number of device
    // pixels per pixel sets it).
    void SetPictureUnit(double unit) { unit_ = unit; }

    // Outer position and size (frame included): the design's Width and
    // Height, not Qt's width() and height(), which are the client area.
    // Without a frame from the window system the outer size is the client size plus a nominal frame.
    // An outer size set while the window has no frame yet is kept once a
    // window manager frames the window: the client area is then fitted to
    // it, once, unless the client size was set or resized meanwhile.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);
    int Width() const;
    int Height() const;
    void SetWidth(int w);
    void SetHeight(int h);

    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    // The design's window font: family fallback for "MS Sans Serif" at the
    // given character height in pixels.
    void SetFormFont(int pixelHeight);

    TNotifyEvent OnCreate;

protected:
    // Builds the controls and sets the properties of the form's design.
    virtual void CreateDesign() = 0;
    bool designVisible_ = true;

    // The main window's close ends the application; any other form hides.
    void closeEvent(QCloseEvent* event) override;
    // Minimising the main window minimises the application.
    void changeEvent(QEvent* event) override;
    // Watches for the window manager's frame and for resizing.
    bool event(QEvent* event) override;

    // The frame the window system reports around the window now; none
    // before the window exists or while nothing frames it.  Virtual so that
    // a test can stand in for a window manager.
    virtual QMargins WindowFrame() const;

private:
    // Places the outer top left corner at left, top.
    void MoveOuter(int left, int top);
    // Outer size minus client size.
    QSize FrameExtra() const;
    // Resizes the client area, remembering that the form asked for it.
    void AskClientSize(QSize size);
    // Turns a pending outer size into a client size once a frame is known
    // that the window did not have when it was created.
    void FitOuterSize();

    std::optional<int> pendingOuterWidth_;
    std::optional<int> pendingOuterHeight_;
    QSize askedClient_;
    QMargins createdFrame_;
    double unit_ = 1;
};

} // namespace tk
