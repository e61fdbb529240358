#include "windows/startup_watch.h"

#include <QByteArray>
#include <QString>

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
    bool outOfMemory = false;
};
Watch* watch = nullptr;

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
    // Qt names the system's reason when it cannot map or load something.
    const QString noMemory = QString::fromLocal8Bit(std::strerror(ENOMEM));
    if (text.contains(noMemory))
        watch->outOfMemory = true;
    if (type != QtFatalMsg) {
        watch->held.push_back({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    if (watch->outOfMemory)
        EndOutOfMemory();
    const std::string line = "palvoran: no display could be opened (" + DisplayTried() +
                             "); to draw without one use palvoran --render FILE, or start the "
                             "windows under xvfb-run\n";
    std::fflush(nullptr);
    WriteErrorLine(line.c_str());
    std::_Exit(1);
}

} // namespace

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
