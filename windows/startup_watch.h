#pragma once
// Qt's start-up for the windows, watched.
#include <QtGlobal>

// While it lives, Qt's start-up (constructing the application object) is
// watched: where Qt would abort with a fatal error, the process ends with
// one line and status 1 instead: out of memory when that was the cause,
// else that no display could be opened and how to draw without one.  Qt's messages meanwhile are held back
// and passed on to the handler installed before once start-up has succeeded.
class StartUpWatch {
public:
    StartUpWatch();
    ~StartUpWatch();
    StartUpWatch(const StartUpWatch&) = delete;
    StartUpWatch& operator=(const StartUpWatch&) = delete;

private:
    QtMessageHandler previous_;
};
