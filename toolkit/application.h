#pragma once
// The application object: form creation, the message loop, and the error
// boundary through which every event handler runs.
#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;

namespace tk {

class TForm;

// Every event handler a control fires has this shape; `sender` is the control.
using TNotifyEvent = std::function<void(QObject* sender)>;

class TApplication {
public:
    // Initialises Qt.  The title is derived from argv[0]: the file name cut at
    // its first full stop, first letter upper case, the rest lower case.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const std::string& Title() const { return title_; }
    // The title rule applied to a program path.
    static std::string TitleFromPath(const std::string& path);

    // Creates a form: `ref` is set to the new object before its design is
    // built, the design and its creation handler run, the form is shown if
    // its design says so, and the form becomes the main window if there is
    // none yet.  The application owns the form.
    template <class T>
    void CreateForm(T*& ref)
    {
        T* form = new T();
        ref = form;
        Adopt(form);
        Construct(form);
        if (!mainForm_)
            mainForm_ = form;
    }

    TForm* MainForm() const { return mainForm_; }
    // Destroys every form and forgets the main window and an out-of-memory
    // ending (tests start afresh).
    void DestroyForms();
    const std::vector<TForm*>& Forms() const { return forms_; }

    // Shows the main window and dispatches events until Terminate().
    // Returns the exit code: 0, or kOutOfMemoryStatus.
    int Run();
    // Ends the message loop; Run() then returns.
    void Terminate();
    // Ends the process at once with `code`: no window is asked, no further
    // event is handled.  Tests install a hook instead.
    void Halt(int code);
    void SetHaltHook(std::function<void(int)> hook) { haltHook_ = std::move(hook); }

    // The whole program to the window manager's icon and back, as minimising
    // and restoring the main window does: the main window is minimised, the
    // other visible forms are hidden, and they are shown again on restore.
    void Minimize();
    void Restore();

    // The error boundary.  Runs `body`; an exception that escapes it is
    // reported by HandleException and goes no further.  Once memory has run
    // out, bodies are no longer run.
    void Guard(const std::function<void()>& body) noexcept;
    // Fires an event: calls `handler(sender)` inside the error boundary, if
    // it is set.
    void Fire(const TNotifyEvent& handler, QObject* sender) noexcept;

    // The default report: a modal message box with a stop icon, one OK
    // button, the title as caption and the message followed by a full stop.
    // While it is shown the windows take no input.
    // std::bad_alloc is no error to go on from: see OutOfMemory().
    void HandleException(const std::exception& e) noexcept;

    // Memory ran out in a handler.  Whatever the handler left half done
    // cannot be trusted, so the program ends: "Out of memory." is reported
    // if that can still be done, no further handler runs, and Run() returns
    // kOutOfMemoryStatus (at once if the loop has not started yet).
    static constexpr int kOutOfMemoryStatus = 1;
    bool OutOfMemory() const { return outOfMemory_; }

    // Replaces the message box (tests): receives caption and text.
    using ErrorReporter = std::function<void(const std::string& caption, const std::string& text)>;
    void SetErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

    // Reports something thrown that is no std::exception.
    void ReportUnknown() noexcept;
    // Shows a report as an error's: the message box, or the tests' reporter.
    void Report(const std::string& text) noexcept;

private:
    friend class TForm;
    void Adopt(TForm* form);
    // A form that is destroyed leaves the list (and the main window's place).
    void Forget(TForm* form) noexcept;
    void Construct(TForm* form);
    void HandleOutOfMemory() noexcept;

    std::unique_ptr<QApplication> qt_;
    std::string title_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    // The forms that Minimize() hid, to be shown by Restore().
    std::vector<TForm*> hiddenByMinimize_;
    bool running_ = false;
    bool terminated_ = false;
    bool outOfMemory_ = false;
    std::function<void(int)> haltHook_;
    ErrorReporter reporter_;
    // The report boxes, one for each depth of reports within reports.
    std::vector<std::unique_ptr<QMessageBox>> reportBoxes_;
    std::size_t reportDepth_ = 0;
    // Address space put aside at start-up and given back when memory runs
    // out, so that the report can still be shown.  Reserved, never used.
    void* reserve_ = nullptr;
};

// A window is about to be created.  Qt allocates its icon and its backing
// store without checking the result (a failed allocation is written through
// as a null pointer), so where less address space is left than a window
// takes (under a limit such as ulimit -v) this throws std::bad_alloc first.
// `before`: what is still to be built before the window is created, such as
// a dialog's widgets and threads; Qt's constructors cannot take a bad_alloc
// thrown through them (half-built widgets stay registered).
void EnsureRoomForWindow(std::size_t before = 0);

// The one application object of the process (set by the constructor).
extern TApplication* Application;

} // namespace tk
