/*
 * Finds this program's directory and runs the windows' program from there by execv, first beside
 * it, then at the configured path. A successful execv does not return, so whatever follows the
 * calls deals with failure.
 */
#include "windows_launch.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "quoted.h"
#include "startup.h"

#ifndef PALVORAN_WINDOWS_DIR
#error "PALVORAN_WINDOWS_DIR: where the windows' program is installed, relative to this one's directory"
#endif

namespace {

// This program's directory with a trailing slash, or "" (the working
// directory) when neither the system nor argv[0] tells.
std::string OwnDirectory(const char* argv0)
{
    std::string self(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    // readlink cuts a long path without an error, so a result that fills the buffer counts as a
    // failure too.
    if (n > 0 && static_cast<std::size_t>(n) < self.size())
        self.resize(static_cast<std::size_t>(n));
    else
        self = argv0 ? argv0 : "";
    const auto slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

} // namespace

int StartWindows(char** argv)
{
    const std::string dir = OwnDirectory(argv[0]);
    const std::string beside = dir + kWindowsProgram;
    const std::string installed = dir + PALVORAN_WINDOWS_DIR + "/" + kWindowsProgram;
    std::string tried = beside;
    ::execv(beside.c_str(), argv);
    int error = errno;
    // Only a missing file leads to the second path; another error, such as EACCES, is reported for
    // the first.
    if (error == ENOENT) {
        tried = installed;
        ::execv(installed.c_str(), argv);
        error = errno;
    }
    if (error == ENOMEM)
        EndOutOfMemory();
    const std::string line =
        "palvoran: cannot start the windows: " + Quoted(tried) + ": " + std::strerror(error) + "\n";
    WriteErrorLine(line.c_str());
    return 1;
}
