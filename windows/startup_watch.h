#pragma once
// Qt's start-up for the windows, watched.
#include <QtGlobal>

// Whether Qt's message says that it could not have memory or a thread: where
// it says so it goes on with a null image, or waits for ever for the thread.
bool SaysOutOfMemory(const QString& text);

// For the rest of the process, a message from Qt that says so ends the
// process at once with "palvoran: out of memory" and status 1; every other
// message goes to the handler installed before.
void EndOnQtOutOfMemory();

// While it lives, Qt's start-up (constructing the application object) is
// watched: where Qt would abort with a fatal error, the process ends with
// one line and status 1 instead: out of memory when that was the cause (a
// message said so, or the address space is nearly used up: a library that
// could not be mapped is reported as a plugin that could not be loaded),
// else that no display could be opened and how to draw without one.  A
// message that memory ran out ends the process with that line at once.
// Qt's other messages meanwhile are held back and passed on to the handler
// installed before once start-up has succeeded.
class StartUpWatch {
public:
    StartUpWatch();
    ~StartUpWatch();
    StartUpWatch(const StartUpWatch&) = delete;
    StartUpWatch& operator=(const StartUpWatch&) = delete;

private:
    QtMessageHandler previous_;
};
