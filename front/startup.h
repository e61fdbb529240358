#pragma once
// What can end the process before the windows or the renderer are up, and
// how it ends then: one line on standard error and status 1, never a core.
#include <cstddef>
#include <memory>

// Writes `text` on standard error as it is; allocates nothing.
void WriteErrorLine(const char* text) noexcept;

// Writes "palvoran: out of memory" on standard error; allocates nothing.
void ReportOutOfMemory() noexcept;

// Reports that line and ends the process with status 1 at once.  No
// destructor runs: after an allocation failed inside Qt, tearing down its
// objects can fault.
[[noreturn]] void EndOutOfMemory() noexcept;

// A std::bad_alloc that reaches std::terminate (thrown through code that
// cannot pass it on, as much of Qt cannot) ends the process with that line
// and status 1 instead of an abort; so does std::terminate without an
// exception when memory has run out (a throw that found no memory for its
// exception object).  Anything else terminates as before.  An allocation
// that fails inside GMP (the correctly rounded functions' arithmetic) ends
// the process the same way.
void EndOnOutOfMemory();

// Descriptors the process opens beyond those it inherits, measured with
// some room: the windows on X (the connection, the event loop's wake-up
// descriptors, the files Qt reads while it starts, and in a session with a
// save through the file dialog and an error report the dialog's threads,
// the shared memory segments, the keyboard's compose table; 11 were the
// least such a session ran with), and --render.
constexpr int kWindowDescriptors = 16;
constexpr int kRenderDescriptors = 4;

// Whether `needed` descriptors can still be opened under the limit
// (ulimit -n); if not, says so in one line and returns false.  Without
// them Qt and GLib abort at some unforeseeable point of start-up.
bool EnoughDescriptors(int needed);
