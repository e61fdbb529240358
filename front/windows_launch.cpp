/*
 * Turns this process into the windows' program. ExecWindowsProgram gets the candidate paths from
 * WindowsProgramPlaces, which derives them from the executable's own link, and tries them in
 * order. A failure to read that link does not stop the attempt; it is only added to the final
 * error line.
 */
#include "front/windows_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "front/startup.h"
#include "pictures/quoted.h"

#ifndef PALVORAN_WINDOWS_DIR
#error "PALVORAN_WINDOWS_DIR: where the windows' program is installed, relative to this one's directory"
#endif
#if !defined(PALVORAN_WINDOWS_INSTALLED) || !defined(PALVORAN_WINDOWS_PACKAGED)
#error "PALVORAN_WINDOWS_INSTALLED, PALVORAN_WINDOWS_PACKAGED: the windows' program installed and packaged"
#endif

namespace {

// What `link` points at, or "" with `error` set.
std::string LinkTarget(const char* link, int& error)
{
    for (std::size_t size = 256;; size *= 2) {
        std::string target(size, '\0');
        const ssize_t n = ::readlink(link, target.data(), target.size());
        if (n < 0) {
            error = errno;
            return {};
        }
        // readlink cuts a long target short without an error, so a full buffer may hold only part
        // of it: 256 bytes returned into 256 are read again with 512.
        if (static_cast<std::size_t>(n) < size) {
            target.resize(static_cast<std::size_t>(n));
            error = 0;
            return target;
        }
    }
}

} // namespace

std::vector<std::string> WindowsProgramPlaces(const char* self, int& selfError)
{
    const std::string own = LinkTarget(self, selfError);
    const auto slash = own.rfind('/');
    if (selfError != 0 || !own.starts_with('/') || slash == std::string::npos) {
        // The link was read but gave no absolute path; a nonzero error still tells the caller that
        // the location is unknown.
        if (selfError == 0)
            selfError = ENOENT;
        if (std::string_view(PALVORAN_WINDOWS_PACKAGED) == PALVORAN_WINDOWS_INSTALLED)
            return {PALVORAN_WINDOWS_INSTALLED};
        return {PALVORAN_WINDOWS_INSTALLED, PALVORAN_WINDOWS_PACKAGED};
    }
    // The slash stays on: "/a/b/prog" gives "/a/b/".
    const std::string dir = own.substr(0, slash + 1);
    return {dir + kWindowsProgram, dir + PALVORAN_WINDOWS_DIR + "/" + kWindowsProgram};
}

int ExecWindowsProgram(char** argv)
{
    int selfError = 0;
    const std::vector<std::string> places = WindowsProgramPlaces("/proc/self/exe", selfError);
    std::string tried;
    int error = ENOENT;
    for (const std::string& place : places) {
        tried = place;
        ::execv(place.c_str(), argv);
        // execv returns only on failure. Only a missing file leads on to the next place; another
        // error, such as EACCES, ends the search, so the message names the place that caused it.
        error = errno;
        if (error != ENOENT)
            break;
    }
    if (error == ENOMEM)
        EndOutOfMemory();
    std::string line = "palvoran: cannot start the windows: " + Quoted(tried) + ": " + std::strerror(error);
    if (selfError != 0)
        line += std::string(" (the program's own location is unknown: /proc/self/exe: ") +
                std::strerror(selfError) + ")";
    line += "\n";
    WriteErrorLine(line.c_str());
    return 1;
}
