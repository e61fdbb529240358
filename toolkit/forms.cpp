#include "forms.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMargins>
#include <QWindow>

#include <algorithm>

#include "controls.h"

namespace tk {

namespace {

// Outer size minus client size where the window system gives no frame (yet):
// a nominal border of 4 pixels around and a caption bar of 18 pixels.
constexpr int kNominalFrameWidth = 8;
constexpr int kNominalFrameHeight = 22;

} // namespace

TForm::TForm() : QWidget(nullptr) {}

TForm::~TForm()
{
    if (Application)
        Application->Forget(this);
}

void TForm::Construct()
{
    CreateDesign();
    if (Application)
        Application->Raise(OnCreate, this);
    // A form shown as it is created becomes the active window, so the last
    // one created is active when start-up ends.
    if (designVisible_) {
        show();
        activateWindow();
    }
}

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

int TForm::ClientWidth() const { return width(); }
int TForm::ClientHeight() const { return height(); }
void TForm::SetClientWidth(int w) { resize(std::max(w, 0), height()); }
void TForm::SetClientHeight(int h) { resize(width(), std::max(h, 0)); }

int TForm::Left() const { return pos().x(); }
int TForm::Top() const { return pos().y(); }
void TForm::SetLeft(int left) { MoveOuter(left, Top()); }
void TForm::SetTop(int top) { MoveOuter(Left(), top); }

void TForm::MoveOuter(int left, int top)
{
    // Before the window exists Qt takes the position as the frame's; once it
    // exists a move places the client area there (and tells the window
    // manager so through static gravity), so the window is told that the
    // position is its frame's as well.
    move(left, top);
    if (QWindow* window = windowHandle(); window && testAttribute(Qt::WA_WState_Created))
        window->setFramePosition(QPoint(left, top));
}

QSize TForm::FrameExtra() const
{
    if (const QWindow* window = windowHandle()) {
        const QMargins m = window->frameMargins();
        if (!m.isNull())
            return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return QSize(kNominalFrameWidth, kNominalFrameHeight);
}

int TForm::Width() const { return width() + FrameExtra().width(); }
int TForm::Height() const { return height() + FrameExtra().height(); }
void TForm::SetWidth(int w) { resize(std::max(w - FrameExtra().width(), 0), height()); }
void TForm::SetHeight(int h) { resize(width(), std::max(h - FrameExtra().height(), 0)); }

void TForm::SetVisible(bool visible) { setVisible(visible); }

void TForm::SetFormFont(int pixelHeight) { setFont(SansSerif(pixelHeight)); }

void TForm::closeEvent(QCloseEvent* event)
{
    // Accepting hides the window; the main window's close also ends the loop.
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Application
        || Application->MainForm() != this)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (isMinimized() && !wasMinimized)
        Application->Minimize();
    else if (!isMinimized() && wasMinimized)
        Application->Restore();
}

} // namespace tk
