#include "forms.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMargins>
#include <QResizeEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "accessible.h"
#include "controls.h"

namespace tk {

namespace {

// Outer size minus client size where the window system gives no frame (yet):
// a nominal border of 4 pixels around and a caption bar of 18 pixels.
constexpr int kNominalFrameWidth = 8;
constexpr int kNominalFrameHeight = 22;

} // namespace

TForm::TForm() : QWidget(nullptr) { InstallAccessibleControls(); }

TForm::~TForm()
{
    if (Application)
        Application->Forget(this);
}

void TForm::Construct()
{
    CreateDesign();
    if (Application)
        Application->Fire(OnCreate, this);
    // A form shown as it is created becomes the active window, so the last
    // one created is active when start-up ends.
    if (designVisible_) {
        if (!testAttribute(Qt::WA_WState_Created))
            EnsureRoomForWindow();
        show();
        activateWindow();
    }
}

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

int TForm::ClientWidth() const { return static_cast<int>(std::lround(width() / unit_)); }
int TForm::ClientHeight() const { return static_cast<int>(std::lround(height() / unit_)); }

// A client size set explicitly wins over an outer size set before it.
void TForm::SetClientWidth(int w)
{
    pendingOuterWidth_.reset();
    AskClientSize(QSize(static_cast<int>(std::lround(std::max(w, 0) * unit_)), height()));
}

void TForm::SetClientHeight(int h)
{
    pendingOuterHeight_.reset();
    AskClientSize(QSize(width(), static_cast<int>(std::lround(std::max(h, 0) * unit_))));
}

void TForm::AskClientSize(QSize size)
{
    askedClient_ = size;
    resize(size);
}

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

QMargins TForm::WindowFrame() const
{
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QSize TForm::FrameExtra() const
{
    const QMargins m = WindowFrame();
    if (!m.isNull())
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    return QSize(kNominalFrameWidth, kNominalFrameHeight);
}

int TForm::Width() const { return width() + FrameExtra().width(); }
int TForm::Height() const { return height() + FrameExtra().height(); }

// Without a frame the nominal one only stands in for the frame to come, so
// the outer size is kept for FitOuterSize.
void TForm::SetWidth(int w)
{
    pendingOuterWidth_ = WindowFrame().isNull() ? std::optional(w) : std::nullopt;
    AskClientSize(QSize(std::max(w - FrameExtra().width(), 0), height()));
}

void TForm::SetHeight(int h)
{
    pendingOuterHeight_ = WindowFrame().isNull() ? std::optional(h) : std::nullopt;
    AskClientSize(QSize(width(), std::max(h - FrameExtra().height(), 0)));
}

void TForm::FitOuterSize()
{
    if (!pendingOuterWidth_ && !pendingOuterHeight_)
        return;
    // The nominal frame stands for the one a window manager puts around the
    // window once it is shown.  A frame the window has had since its creation
    // is the platform's own (offscreen's fixed margins): the size stays.
    const QMargins frame = WindowFrame();
    if (frame.isNull() || frame == createdFrame_)
        return;
    QSize client = size();
    if (pendingOuterWidth_)
        client.setWidth(std::max(*pendingOuterWidth_ - frame.left() - frame.right(), 0));
    if (pendingOuterHeight_)
        client.setHeight(std::max(*pendingOuterHeight_ - frame.top() - frame.bottom(), 0));
    pendingOuterWidth_.reset();
    pendingOuterHeight_.reset();
    // Resizing the client area leaves its top left corner, and with it the
    // frame's, where it is.
    if (client != size())
        AskClientSize(client);
}

void TForm::SetVisible(bool visible) { setVisible(visible); }

void TForm::SetFormFont(int pixelHeight) { setFont(SansSerif(pixelHeight)); }

void TForm::closeEvent(QCloseEvent* event)
{
    // Accepting hides the window; the main window's close also ends the loop.
    event->accept();
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

bool TForm::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::WinIdChange:
        createdFrame_ = WindowFrame();
        break;
    case QEvent::Resize:
        // A size the form did not ask for is the user's: it stands.
        if (static_cast<QResizeEvent*>(event)->size() != askedClient_) {
            pendingOuterWidth_.reset();
            pendingOuterHeight_.reset();
        }
        FitOuterSize();
        break;
    // The window manager's frame shows as the window is moved into it;
    // being shown or activated are the later chances to see it.
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::ActivationChange:
        FitOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !Application || Application->MainForm() != this)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
    if (isMinimized() && !wasMinimized)
        Application->Minimize();
    else if (!isMinimized() && wasMinimized)
        Application->Restore();
}

} // namespace tk
