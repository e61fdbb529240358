#pragma once
// What can end the process before the windows or the renderer are up, and
// how it ends then: one line on standard error and status 1, never a core.
#include <QtGlobal>

#include <cstddef>
#include <memory>

// Writes "palvoran: out of memory" on standard error; allocates nothing.
void ReportOutOfMemory() noexcept;

// Reports that line and ends the process with status 1 at once.  No
// destructor runs: after an allocation failed inside Qt, tearing down its
// objects can fault.
[[noreturn]] void EndOutOfMemory() noexcept;

// Whether `bytes` of memory can still be had (mapped, never touched, and
// given back at once).  Where memory is limited (ulimit -v) this is exact.
bool MemoryAvailable(std::size_t bytes) noexcept;

// What --render takes beyond what is mapped when it begins, measured: Qt's
// start-up and the two windows about 2.5 MB, the picture file writers 1.7
// (PNG) to 2.6 MB (BMP) more; with room to spare.  Short of memory, parts
// of Qt crash (QObject::connect, building the spin edits' buttons), abort
// (loading the platform plugin) or wait for ever (its image drawing), and the
// writers fail with texts of their own, so the memory is made sure of first.
constexpr std::size_t kRenderMemory = std::size_t{8} << 20;

// A std::bad_alloc that reaches std::terminate (thrown through code that
// cannot pass it on, as much of Qt cannot) ends the process with that line
// and status 1 instead of an abort.  Anything else terminates as before.
void EndOnOutOfMemory();

// Descriptors the process opens beyond those it inherits, measured with
// some room: the windows on X (the connection, the event loop's wake-up
// descriptors, the files Qt reads while it starts), and --render.
constexpr int kWindowDescriptors = 8;
constexpr int kRenderDescriptors = 4;

// Whether `needed` descriptors can still be opened under the limit
// (ulimit -n); if not, says so in one line and returns false.  Without
// them Qt and GLib abort at some unforeseeable point of start-up.
bool EnoughDescriptors(int needed);

// While it lives, Qt's start-up (constructing the application object) is
// watched: where Qt would abort with a fatal error, the process ends with
// one line and status 1 instead: out of memory when that was the cause,
// else, for the windows, that no display could be opened and how to draw
// without one.  Qt's messages meanwhile are held back and passed on to the
// handler installed before once start-up has succeeded.
class StartUpWatch {
public:
    enum class Mode { Windows, Render };
    explicit StartUpWatch(Mode mode);
    ~StartUpWatch();
    StartUpWatch(const StartUpWatch&) = delete;
    StartUpWatch& operator=(const StartUpWatch&) = delete;

private:
    QtMessageHandler previous_;
};
