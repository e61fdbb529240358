// How the process ends when it cannot start or runs out of memory: one line
// on standard error and status 1, never an abort.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "app/startup.h"

namespace {

// An exception leaving a noexcept function goes to std::terminate, as one
// thrown inside Qt does; that is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wterminate"
[[noreturn]] void ThrowThroughNoexcept(bool outOfMemory) noexcept
{
    if (outOfMemory)
        throw std::bad_alloc();
    throw 42;
}
#pragma GCC diagnostic pop

TEST(StartUpDeathTest, OutOfMemoryReachingTerminateIsOneLineAndStatusOne)
{
    EXPECT_EXIT(
        {
            EndOnOutOfMemory();
            ThrowThroughNoexcept(true);
        },
        ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
    // Anything else still aborts.
    EXPECT_EXIT(
        {
            EndOnOutOfMemory();
            ThrowThroughNoexcept(false);
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

void SetLimit(int resource, rlim_t value)
{
    rlimit limit{};
    getrlimit(resource, &limit);
    limit.rlim_cur = value;
    setrlimit(resource, &limit);
}

long VmSizeKb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key)
        if (key == "VmSize:" && status >> kb)
            return kb;
    return 0;
}

TEST(StartUpDeathTest, MemoryIsMadeSureOfUnderALimit)
{
    EXPECT_EXIT(
        {
            const long kb = VmSizeKb();
            SetLimit(RLIMIT_AS, static_cast<rlim_t>(kb + 16 * 1024) * 1024);
            const bool some = MemoryAvailable(std::size_t{8} << 20);
            const bool more = MemoryAvailable(std::size_t{32} << 20);
            // The probe gives back what it took.
            const bool again = MemoryAvailable(std::size_t{8} << 20);
            std::_Exit(kb > 0 && some && !more && again ? 0 : 9);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
