#include "windows/startup_watch.h"

#include <QByteArray>
#include <QString>

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "front/startup.h"
#include "pictures/quoted.h"

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

struct Watch {
    std::vector<HeldMessage> held;
};
Watch* watch = nullptr;

QtMessageHandler beforeOutOfMemoryWatch = nullptr;

// Whether less address space is left than the windows need to go on from a
// failed start-up or a warning (under a limit such as ulimit -v).  Only reserved, never
// used: without such a limit this always succeeds.
bool AddressSpaceShort()
{
    constexpr std::size_t kProbe = std::size_t{32} << 20;
    void* probe = ::mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return errno == ENOMEM;
    ::munmap(probe, kProbe);
    return false;
}

void OutOfMemoryWatch(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // With the address space nearly used up, a warning is taken for memory
    // that ran out: Qt says so in many words ("Paint device returned engine
    // == 0", "failed to create compose table") and goes on without what it
    // could not make, to fault later.
    const bool warning = type == QtWarningMsg || type == QtCriticalMsg;
    if (SaysOutOfMemory(text) || (warning && AddressSpaceShort()))
        EndOutOfMemory();
    if (beforeOutOfMemoryWatch)
        beforeOutOfMemoryWatch(type, context, text);
}

// What no display could be opened with, as far as the environment tells.
std::string DisplayTried()
{
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform)
        return "Qt platform " + Quoted(platform);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "DISPLAY is not set";
    return "DISPLAY is " + Quoted(display);
}

void WatchMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (SaysOutOfMemory(text))
        EndOutOfMemory();
    if (type != QtFatalMsg) {
        watch->held.push_back({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    if (AddressSpaceShort())
        EndOutOfMemory();
    const std::string line = "palvoran: no display could be opened (" + DisplayTried() +
                             "); to draw without one use palvoran --render FILE, or start the "
                             "windows under xvfb-run\n";
    std::fflush(nullptr);
    WriteErrorLine(line.c_str());
    std::_Exit(1);
}

} // namespace

bool SaysOutOfMemory(const QString& text)
{
    // Qt names the system's reason when it cannot map or load something.
    static const QString noMemory = QString::fromLocal8Bit(std::strerror(ENOMEM));
    // FreeType's error 0x40 is its out of memory; Qt then draws without the
    // glyph.
    return text.contains(noMemory) || text.contains(QLatin1String("out of memory"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("QThread::start: Thread creation error")) ||
           text.startsWith(QLatin1String("load glyph failed err=40 "));
}

void EndOnQtOutOfMemory()
{
    // The reason's text is made now: there may be no memory for it later.
    SaysOutOfMemory(QString());
    beforeOutOfMemoryWatch = qInstallMessageHandler(OutOfMemoryWatch);
}

StartUpWatch::StartUpWatch()
{
    watch = new Watch{};
    previous_ = qInstallMessageHandler(WatchMessage);
}

StartUpWatch::~StartUpWatch()
{
    qInstallMessageHandler(previous_);
    const std::unique_ptr<Watch> done(watch);
    watch = nullptr;
    const auto text = [](const QByteArray& a) { return a.isNull() ? nullptr : a.constData(); };
    for (const HeldMessage& m : done->held) {
        const QMessageLogContext context(text(m.file), m.line, text(m.function), text(m.category));
        previous_(m.type, context, m.text);
    }
}
