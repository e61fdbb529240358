#include "pictures/file_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch.  The thread that writes blocks the signals
// while it creates or renames the file (Changing), so a handler never sees a
// name half-copied; a handler on another thread waits until it is done.
enum HeldState : int { kNone, kChanging, kHeld };
std::atomic<int> state{kNone};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads it");
int heldDir = -1;
char heldName[NAME_MAX + 1];

void OnEndingSignal(int signal)
{
    while (state.load() == kChanging) {
    }
    if (state.load() == kHeld)
        ::unlinkat(heldDir, heldName, 0);
    // SA_RESETHAND has restored the default action: the signal raised again
    // is taken when the handler returns, and ends the process as it would
    // have without the handler.
    ::raise(signal);
}

// The ending signals blocked on this thread for a scope.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : kEnding)
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t old_;
};

// Six characters that differ from one call to the next and between
// processes; O_EXCL makes the name unique, this only makes a clash rare.
void Unique(char* out)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long counter = 0;
    unsigned long long bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        bits = static_cast<unsigned long long>(now.tv_nsec) * 0x9E3779B97F4A7C15ull ^
               static_cast<unsigned long long>(now.tv_sec) ^
               (static_cast<unsigned long long>(::getpid()) << 32);
    }
    bits += 0x9E3779B97F4A7C15ull * ++counter;
    for (int i = 0; i < 6; ++i, bits /= 62)
        out[i] = kDigits[bits % 62];
}

} // namespace

void HandleFileSignals()
{
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int s : kEnding)
        sigaddset(&action.sa_mask, s);
    for (const int s : kEnding) {
        struct sigaction old {};
        // Started with the signal ignored (nohup, a background job): keep it so.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

int CreateHeldFile(int dirFd, std::string_view target, std::string& name)
{
    // "." + a start of the target + "." + six characters.
    constexpr std::size_t kShortestLimit = 14;
    const std::size_t room = std::min(std::max(target.size(), kShortestLimit), std::size_t{NAME_MAX}) - 8;
    std::string stem(1, '.');
    stem.append(target.substr(0, room)).push_back('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[6];
        Unique(unique);
        name = stem + std::string(unique, sizeof unique);
        const EndingSignalsHeld held;
        state.store(kChanging);
        const int fd = ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            std::memcpy(heldName, name.c_str(), name.size() + 1);
            heldDir = dirFd;
            state.store(kHeld);
            return fd;
        }
        const int error = errno;
        state.store(kNone);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int RenameHeldFile(const std::string& target, int (*rename)(int, const char*, int, const char*))
{
    const EndingSignalsHeld held;
    state.store(kChanging);
    const int result = rename(heldDir, heldName, heldDir, target.c_str());
    const int error = errno;
    state.store(result == 0 ? kNone : kHeld);
    errno = error;
    return result;
}

void RemoveHeldFile()
{
    const int error = errno;
    {
        const EndingSignalsHeld held;
        state.store(kChanging);
        ::unlinkat(heldDir, heldName, 0);
        state.store(kNone);
    }
    errno = error;
}
