#include "application.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/mman.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>

#include "core/reports.h"
#include "forms.h"

namespace tk {

TApplication* Application = nullptr;

namespace {

// What a window takes in address space when it is created, with room: its
// icon in every size, its backing store and the shared memory segment it is
// shown through, the widgets' own data.  The reserve is as large.
constexpr std::size_t kWindowRoom = std::size_t{8} << 20;

void* Reserve(std::size_t bytes) noexcept
{
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Qt must never see an exception: one that escapes an event handler anyway
// (outside Fire/Guard) is stopped here and reported like any other.
class GuardedApplication : public QApplication {
public:
    // What the user does may open a window inside Qt, beyond our reach (the
    // file dialog's completion list, a menu): room for one is checked first.
    static bool OpensWindows(const QEvent* event)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            if (OpensWindows(event) && Application && !Application->OutOfMemory())
                EnsureRoomForWindow();
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (Application)
                Application->HandleException(e);
        } catch (...) {
            if (Application)
                Application->ReportUnknown();
        }
        return false;
    }
};

// A key pressed for the first time in a text field makes the window system
// layer build the keyboard's compose table, which faults where memory runs
// out on the way; this happens before any of Qt's events.  Without room
// for it the key is dropped and running out of memory handled, after the
// window system's event.  Building the table takes more than a window's
// room, so until a key has reached a text field that much more is asked;
// while running out of memory is being handled, a key that would build
// it without that room is dropped.
class RoomForKeys : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!Application || type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const bool buildsCompose = !composeBuilt_ && FocusTakesText();
        if (pending_ || Application->OutOfMemory()) {
            // Running out is being handled (the report's keys go on), but
            // a key that would build the table without room for it is
            // dropped.
            try {
                if (buildsCompose)
                    EnsureRoomForWindow(kComposeRoom);
            } catch (const std::bad_alloc&) {
                return true;
            }
            composeBuilt_ = composeBuilt_ || buildsCompose;
            return false;
        }
        try {
            EnsureRoomForWindow(buildsCompose ? kComposeRoom : 0);
            composeBuilt_ = composeBuilt_ || buildsCompose;
            return false;
        } catch (const std::bad_alloc&) {
            pending_ = true;
            QTimer::singleShot(0, [] {
                if (Application)
                    Application->HandleException(std::bad_alloc());
            });
            return true;
        }
    }

private:
    static constexpr std::size_t kComposeRoom = std::size_t{8} << 20;
    static bool FocusTakesText()
    {
        QObject* focus = QGuiApplication::focusObject();
        if (!focus)
            return false;
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QCoreApplication::sendEvent(focus, &query);
        return query.value(Qt::ImEnabled).toBool();
    }
    bool pending_ = false;
    bool composeBuilt_ = false;
};

// Without a window manager a click gives its window the focus only because
// the platform layer asks for it as it reads the press, judged by which of
// our windows it believes has the focus.  That belief lags behind the window
// system: read in one go with the news that the focus went to another of our
// windows, a press finds its window still "focused", nothing is asked, and
// the keys go on to the other window.  By the time the press is delivered
// that news has been taken in, so the click is judged again here.
class ClickTakesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            const Qt::WindowType type = window->type();
            if (window->isTopLevel() && window->isVisible() && window != QGuiApplication::focusWindow() &&
                type != Qt::Popup && type != Qt::ToolTip &&
                !(window->flags() & (Qt::WindowDoesNotAcceptFocus | Qt::BypassWindowManagerHint)))
                window->requestActivate();
        }
        return false;
    }
};

// The report: a stop icon, one OK button, and the windows take no input
// while it is up.
std::unique_ptr<QMessageBox> MakeReportBox()
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Critical);
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// A popup holds the keyboard and the mouse, modal box or not: while one
// is open the report cannot be answered.  Popups of other windows are
// closed while a report is up, those open when it comes and those that
// open behind it (a file name's completer shows its list when the folder
// has been read, whatever has the focus by then).
class NoPopupsBehind : public QObject {
public:
    explicit NoPopupsBehind(QWidget* box) : box_(box)
    {
        // Bounded: a popup may refuse to close.
        for (int k = 0; k < 8 && QApplication::activePopupWidget(); ++k)
            QApplication::activePopupWidget()->close();
        qApp->installEventFilter(this);
    }
    ~NoPopupsBehind() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->windowType() == Qt::Popup && !OfTheBox(widget))
                QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool OfTheBox(const QWidget* widget) const
    {
        for (; widget; widget = widget->parentWidget())
            if (widget == box_)
                return true;
        return false;
    }

    QWidget* box_;
};

// Qt links a window's focus object to the application's when the window
// takes the focus, and undoes it when the focus leaves in the usual way; a
// dialog that hides lets go of the focus without undoing it, so a box shown
// again and again would pile the links up (memory, and work at every focus
// change).  Called while the box is hidden, before it is shown again.
void DropStaleFocusLinks(QWidget* box)
{
    QWindow* window = box->windowHandle();
    if (window && window != QGuiApplication::focusWindow())
        QObject::disconnect(window, SIGNAL(focusObjectChanged(QObject*)), qApp, nullptr);
}

} // namespace

void EnsureRoomForWindow(std::size_t before)
{
    const std::size_t bytes = kWindowRoom + before;
    void* room = Reserve(bytes);
    if (!room)
        throw std::bad_alloc();
    ::munmap(room, bytes);
}

std::string TApplication::TitleFromPath(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

TApplication::TApplication(int& argc, char** argv) : qt_(std::make_unique<GuardedApplication>(argc, argv))
{
    Application = this;
    if (argc > 0 && argv && argv[0])
        title_ = TitleFromPath(argv[0]);
    // The main window's close ends the loop explicitly; hiding the last
    // visible window (say the view window minimised, the panel closed) must not.
    qt_->setQuitOnLastWindowClosed(false);
    qt_->installEventFilter(new ClickTakesFocus(qt_.get()));
    static RoomForKeys roomForKeys;
    qt_->installNativeEventFilter(&roomForKeys);
    reserve_ = Reserve(kWindowRoom);
}

TApplication::~TApplication()
{
    DestroyForms();
    reportBoxes_.clear();
    qt_.reset();
    if (reserve_)
        ::munmap(reserve_, kWindowRoom);
    if (Application == this)
        Application = nullptr;
}

void TApplication::Adopt(TForm* form) { forms_.push_back(form); }

void TApplication::Construct(TForm* form) { form->Construct(); }

void TApplication::Forget(TForm* form) noexcept
{
    std::erase(forms_, form);
    std::erase(hiddenByMinimize_, form);
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::DestroyForms()
{
    std::vector<TForm*> forms;
    forms.swap(forms_);
    mainForm_ = nullptr;
    hiddenByMinimize_.clear();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        delete *it;
    terminated_ = false;
    outOfMemory_ = false;
}

int TApplication::Run()
{
    if (mainForm_ && !outOfMemory_)
        mainForm_->show();
    // Terminate() before the loop runs ends it at once, as it would inside.
    int code = 0;
    if (!terminated_) {
        running_ = true;
        code = qt_->exec();
        running_ = false;
    }
    terminated_ = false;
    return outOfMemory_ ? kOutOfMemoryStatus : code;
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Asking Qt to quit with no loop running would leave its quit flag set
    // for the next loop, which would then end at once.
    if (running_)
        qt_->exit(0);
}

void TApplication::Halt(int code)
{
    if (haltHook_) {
        haltHook_(code);
        return;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

void TApplication::Minimize()
{
    // The main window goes to the window manager; every other visible form is
    // hidden by the program itself, so that the whole program goes whatever
    // the window manager does with the rest, and comes back with the main one.
    if (mainForm_ && mainForm_->isVisible() && !mainForm_->isMinimized())
        mainForm_->setWindowState(mainForm_->windowState() | Qt::WindowMinimized);
    const std::vector<TForm*> forms = forms_;
    for (TForm* form : forms)
        if (form != mainForm_ && form->isVisible()) {
            hiddenByMinimize_.push_back(form);
            form->hide();
        }
}

void TApplication::Restore()
{
    if (mainForm_ && mainForm_->isMinimized())
        mainForm_->setWindowState(mainForm_->windowState() & ~Qt::WindowMinimized);
    std::vector<TForm*> hidden;
    hidden.swap(hiddenByMinimize_);
    for (TForm* form : hidden)
        if (!form->isVisible())
            form->Show();
}

void TApplication::Guard(const std::function<void()>& body) noexcept
{
    if (outOfMemory_)
        return;
    try {
        if (body)
            body();
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        ReportUnknown();
    }
}

void TApplication::Fire(const TNotifyEvent& handler, QObject* sender) noexcept
{
    if (handler)
        Guard([&handler, sender] { handler(sender); });
}

void TApplication::HandleException(const std::exception& e) noexcept
{
    // Not an error to report and go on from: the handler was abandoned at
    // some allocation, with its objects in whatever state that left them.
    if (dynamic_cast<const std::bad_alloc*>(&e)) {
        HandleOutOfMemory();
        return;
    }
    try {
        Report(core::ReportOf(e));
    } catch (...) {
        // Building the text failed (out of memory): nothing more can be said.
    }
}

void TApplication::HandleOutOfMemory() noexcept
{
    // A report that runs out of memory in its turn comes back here.
    if (outOfMemory_)
        return;
    outOfMemory_ = true;
    if (reserve_) {
        ::munmap(reserve_, kWindowRoom);
        reserve_ = nullptr;
    }
    Report(core::kOutOfMemoryReport);
    Terminate();
}

void TApplication::ReportUnknown() noexcept
{
    try {
        Report(core::kUnknownErrorReport);
    } catch (...) {
    }
}

void TApplication::Report(const std::string& text) noexcept
{
    try {
        // A button held down when the handler failed would go on repeating
        // behind the report; the report takes the mouse, so let go of it.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isDown())
                button->setDown(false);

        if (reporter_) {
            reporter_(title_, text);
            return;
        }
        const QPointer<QWidget> active = QApplication::activeWindow();
        // Each nesting depth (a report raised while another is up) has one box
        // of its own, made once and kept: a window made and destroyed for each
        // report costs the window system memory that it never quite returns,
        // and a box set up afresh makes a new icon and a new button whose
        // pixmaps the pixmap cache keeps.
        if (reportDepth_ == reportBoxes_.size()) {
            EnsureRoomForWindow();
            reportBoxes_.push_back(MakeReportBox());
        }
        QMessageBox* box = reportBoxes_[reportDepth_].get();
        struct Nested {
            std::size_t& depth;
            explicit Nested(std::size_t& d) : depth(d) { ++depth; }
            ~Nested() { --depth; }
        } nested(reportDepth_);
        box->setWindowTitle(QString::fromStdString(title_));
        box->setText(QString::fromStdString(text));
        if (active) {
            box->adjustSize();
            box->move(active->frameGeometry().center() - box->rect().center());
        }
        DropStaleFocusLinks(box);
        const NoPopupsBehind noPopups(box);
        box->exec();
        // Give the activation back to the window that had it, as a window
        // manager would; without one it would fall to nobody.
        // Once the box's own hiding has been handled, that is.
        QTimer::singleShot(0, qt_.get(), [active] {
            if (active && active->isVisible() && QApplication::activeWindow() != active)
                active->activateWindow();
        });
    } catch (const std::bad_alloc&) {
        // No room for the report: unseen, it would leave the user waiting.
        HandleOutOfMemory();
    } catch (...) {
        // The report itself failed; the program goes on regardless.
    }
}

} // namespace tk
