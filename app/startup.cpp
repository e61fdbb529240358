/*
 * Turns failures during start-up into one line on standard error and exit status 1. A terminate
 * handler catches memory exhaustion that nobody handled, two probes test for memory and file
 * descriptors in advance, and StartUpWatch replaces Qt's message handler for as long as it lives.
 * The handler and the watch share state through file-level pointers, so one watch can exist at a
 * time. The fatal paths flush stdio and leave through _Exit, without running destructors.
 */
#include "startup.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "quoted.h"

namespace {

// Uses plain write and no buffer, so it works when memory has run out. A write may take only part
// of the text, hence the loop; on an error the rest is given up.
void WriteLine(const char* text) noexcept
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

std::terminate_handler previousTerminate = nullptr;

// The exception is rethrown to learn its type. Anything but bad_alloc, or a terminate without an
// exception, goes on to the earlier handler.
[[noreturn]] void Terminate() noexcept
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        } catch (...) {
        }
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

// ---------------------------------------------------------------------------
// Qt's start-up

struct HeldMessage {
    // Byte arrays instead of pointers, since the log context's strings need not outlive the
    // handler's call.
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

struct Watch {
    StartUpWatch::Mode mode;
    std::vector<HeldMessage> held;
    bool outOfMemory = false;
};
// Non-null exactly while a StartUpWatch lives; WatchMessage relies on that.
Watch* watch = nullptr;

// What no display could be opened with, as far as the environment tells.
std::string DisplayTried()
{
    // This variable overrides Qt's choice of platform, so it is named before DISPLAY. An empty
    // value counts as unset.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform)
        return "Qt platform " + Quoted(platform);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "DISPLAY is not set";
    return "DISPLAY is " + Quoted(display);
}

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt names the system's reason when it cannot map or load something.
    const QString noMemory = QString::fromLocal8Bit(std::strerror(ENOMEM));
    // The mark stays set: an earlier warning about memory explains a fatal message that does not
    // mention it.
    if (text.contains(noMemory))
        watch->outOfMemory = true;
    if (type != QtFatalMsg) {
        watch->held.push_back({type, context.file, context.function, context.category,
                               context.line, text});
        return;
    }
    if (watch->outOfMemory)
        EndOutOfMemory();
    // A fatal message must not return, because Qt would then abort. The messages held so far are
    // dropped.
    std::string line = "palvoran: ";
    if (watch->mode == StartUpWatch::Mode::Windows) {
        line += "no display could be opened (" + DisplayTried() +
                "); to draw without one use palvoran --render FILE, or start the windows "
                "under xvfb-run";
    } else {
        // Qt's own text, the part before its advice to reinstall.
        line += "cannot start Qt: " + text.section(QLatin1Char('.'), 0, 0).toStdString();
    }
    line += '\n';
    std::fflush(nullptr);
    WriteLine(line.c_str());
    std::_Exit(1);
}

} // namespace

void ReportOutOfMemory() noexcept { WriteLine("palvoran: out of memory\n"); }

void EndOutOfMemory() noexcept
{
    std::fflush(nullptr);
    ReportOutOfMemory();
    std::_Exit(1);
}

// Keeps the handler that was in place, which Terminate falls back on. A second call would store
// Terminate itself as its own fallback, so call this once.
void EndOnOutOfMemory() { previousTerminate = std::set_terminate(Terminate); }

bool MemoryAvailable(std::size_t bytes) noexcept
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, bytes);
    return true;
}

bool EnoughDescriptors(int needed)
{
    rlimit limit{};
    // If the limit cannot be read, start-up goes on rather than being refused.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    // The lowest free descriptors are the ones that will be used: the limit
    // must lie beyond the `needed`-th of them.
    int fd = 0;
    // With 0 to 2 open and 4 needed, the free ones are 3 to 6; the loop stops at 6 and the limit
    // must be at least 7. `needed` must be 1 or more, since the count is compared after it is
    // raised.
    for (int free = 0;; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && ++free == needed)
            break;
    }
    const rlim_t wanted = static_cast<rlim_t>(fd) + 1;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return true;
    std::fflush(nullptr);
    const std::string line = "palvoran: too few file descriptors: the limit (ulimit -n) is " +
                             std::to_string(limit.rlim_cur) + ", at least " +
                             std::to_string(wanted) + " are needed\n";
    WriteLine(line.c_str());
    return false;
}

StartUpWatch::StartUpWatch(Mode mode)
{
    // Set before the handler is installed, because a message may arrive at once and WatchMessage
    // uses the pointer unchecked.
    watch = new Watch{mode, {}};
    previous_ = qInstallMessageHandler(WatchMessage);
}

StartUpWatch::~StartUpWatch()
{
    // The old handler goes back first, so no new message can reach WatchMessage once the pointer
    // is cleared.
    qInstallMessageHandler(previous_);
    const std::unique_ptr<Watch> done(watch);
    watch = nullptr;
    // Keeps an absent name a null pointer instead of an empty string, as the earlier handler would
    // have seen it.
    const auto text = [](const QByteArray& a) { return a.isNull() ? nullptr : a.constData(); };
    for (const HeldMessage& m : done->held) {
        const QMessageLogContext context(text(m.file), m.line, text(m.function), text(m.category));
        previous_(m.type, context, m.text);
    }
}
