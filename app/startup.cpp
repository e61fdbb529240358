#include "startup.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

void WriteLine(const char* text) noexcept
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

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void Terminate() noexcept
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        } catch (...) {
        }
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

void ReportOutOfMemory() noexcept { WriteLine("palvoran: out of memory\n"); }

void EndOutOfMemory() noexcept
{
    std::fflush(nullptr);
    ReportOutOfMemory();
    std::_Exit(1);
}

void EndOnOutOfMemory() { previousTerminate = std::set_terminate(Terminate); }

bool MemoryAvailable(std::size_t bytes) noexcept
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, bytes);
    return true;
}
