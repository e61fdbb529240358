#include "front/startup.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

void WriteErrorLine(const char* text) noexcept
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

namespace {

std::terminate_handler previousTerminate = nullptr;

// About the size of an exception object with the runtime's header.
constexpr std::size_t kExceptionProbe = 256;

[[noreturn]] void Terminate() noexcept
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        } catch (...) {
        }
    } else if (void* probe = std::malloc(kExceptionProbe)) {
        std::free(probe);
    } else {
        // The program starts no threads and never calls std::terminate
        // itself: without an exception this is a throw that found no memory
        // for its exception object (once the runtime's emergency reserve is
        // gone, or was never had at a start short of memory).
        EndOutOfMemory();
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

// GMP (under MPFR) would print a text of its own and abort.
void* GmpAllocate(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        EndOutOfMemory();
    return p;
}

void* GmpReallocate(void* old, std::size_t, std::size_t size)
{
    void* p = std::realloc(old, size == 0 ? 1 : size);
    if (!p)
        EndOutOfMemory();
    return p;
}

void GmpFree(void* p, std::size_t) { std::free(p); }

} // namespace

void ReportOutOfMemory() noexcept { WriteErrorLine("palvoran: out of memory\n"); }

void EndOutOfMemory() noexcept
{
    std::fflush(nullptr);
    ReportOutOfMemory();
    std::_Exit(1);
}

void EndOnOutOfMemory()
{
    previousTerminate = std::set_terminate(Terminate);
    mp_set_memory_functions(GmpAllocate, GmpReallocate, GmpFree);
}

bool EnoughDescriptors(int needed)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    // The lowest free descriptors are the ones that will be used: the limit
    // must lie beyond the `needed`-th of them.
    int fd = 0;
    for (int free = 0;; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && ++free == needed)
            break;
    }
    const rlim_t wanted = static_cast<rlim_t>(fd) + 1;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return true;
    std::fflush(nullptr);
    const std::string line = "palvoran: too few file descriptors: the limit (ulimit -n) is " +
                             std::to_string(limit.rlim_cur) + ", at least " + std::to_string(wanted) +
                             " are needed\n";
    WriteErrorLine(line.c_str());
    return false;
}
