// How the process ends when it cannot start or runs out of memory: one line
// on standard error and status 1, never an abort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gmp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "front/startup.h"
#include "windows/startup_watch.h"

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

TEST(StartUpDeathTest, DescriptorsAreCountedUpToTheLimit)
{
    // Three descriptors left free under the limit: three are enough, four
    // are refused in one line.  Open descriptors below the limit, however
    // many, do not count as free.
    EXPECT_EXIT(
        {
            const int held = open("/dev/null", O_RDONLY);
            int fd = 0;
            for (int found = 0; found < 3; ++fd)
                if (fcntl(fd, F_GETFD) == -1)
                    ++found;
            SetLimit(RLIMIT_NOFILE, static_cast<rlim_t>(fd));
            const bool three = EnoughDescriptors(3);
            const bool four = EnoughDescriptors(4);
            std::_Exit(held >= 0 && three && !four ? 0 : 9);
        },
        ::testing::ExitedWithCode(0),
        "^palvoran: too few file descriptors: the limit \\(ulimit -n\\) is ([0-9]+), at least "
        "[0-9]+ are needed\n$");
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

// AddressSanitizer's allocator reports a failed allocation and ends the
// process instead of returning null, as the tests below need it to.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAllocationsCanFail = false;
#else
constexpr bool kAllocationsCanFail = true;
#endif

// Leaves the process without memory: the address space limited to what is
// mapped now, and what the heap can still give taken.
void ExhaustMemory()
{
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(VmSizeKb() + 256) * 1024);
    for (std::size_t size = std::size_t{1} << 20; size >= 16;) {
        void* volatile taken = std::malloc(size);
        if (!taken)
            size /= 2;
    }
}

TEST(StartUpDeathTest, ATerminateWithoutExceptionIsOutOfMemoryOnlyWhenMemoryIsGone)
{
    if (!kAllocationsCanFail)
        GTEST_SKIP() << "allocations cannot fail under AddressSanitizer";
    // What a throw that finds no memory for its exception object does.
    EXPECT_EXIT(
        {
            EndOnOutOfMemory();
            ExhaustMemory();
            std::terminate();
        },
        ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
    EXPECT_EXIT(
        {
            EndOnOutOfMemory();
            std::terminate();
        },
        ::testing::KilledBySignal(SIGABRT), "");
}

TEST(StartUpDeathTest, GmpOutOfMemoryIsOneLineAndStatusOne)
{
    if (!kAllocationsCanFail)
        GTEST_SKIP() << "allocations cannot fail under AddressSanitizer";
    // Without our allocation functions GMP prints its own text and aborts.
    EXPECT_EXIT(
        {
            EndOnOutOfMemory();
            ExhaustMemory();
            mpz_t big;
            mpz_init2(big, 1 << 24);
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
}

// ---------------------------------------------------------------------------
// Qt's start-up

const char* const kQtFatal = "This application failed to start because no Qt platform plugin "
                             "could be initialized. Reinstalling the application may fix this "
                             "problem.";

TEST(StartUpDeathTest, QtFatalStartUpErrorsBecomeOneLine)
{
    const std::string noMemory = std::string("x.so: failed to map to memory: ") + std::strerror(ENOMEM);
    const struct {
        const char* what;
        const char* display;  // nullptr: unset
        const char* platform; // nullptr: unset
        bool outOfMemory;
        const char* line;
    } cases[] = {
        {"no DISPLAY", nullptr, nullptr, false,
         "^palvoran: no display could be opened \\(DISPLAY is not set\\); to draw without one "
         "use palvoran --render FILE, or start the windows under xvfb-run\n$"},
        {"DISPLAY with a newline", ":1\n2", nullptr, false,
         "^palvoran: no display could be opened \\(DISPLAY is ':1\\\\n2'\\); [^\n]*xvfb-run\n$"},
        {"platform", ":0", "nonsense", false,
         "^palvoran: no display could be opened \\(Qt platform 'nonsense'\\); [^\n]*\n$"},
        {"windows out of memory", ":0", nullptr, true, "^palvoran: out of memory\n$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
                c.platform ? setenv("QT_QPA_PLATFORM", c.platform, 1) : unsetenv("QT_QPA_PLATFORM");
                StartUpWatch watch;
                qWarning("qt.qpa.xcb: could not connect to display");
                if (c.outOfMemory)
                    qWarning("%s", noMemory.c_str());
                qFatal("%s", kQtFatal);
            },
            ::testing::ExitedWithCode(1), c.line);
    }
}

// Where Qt says that memory or a thread could not be had it goes on with a
// null image or waits for ever for the thread: the process ends there, in
// start-up and after it.
TEST(StartUpDeathTest, QtSayingMemoryRanOutEndsTheProcessAtOnce)
{
    const std::string noMemory =
        std::string("qt.qpa.xcb: failed to mmap segment (12: ") + std::strerror(ENOMEM) + ")";
    const char* const messages[] = {
        "QThread::start: Thread creation error (Resource temporarily unavailable)",
        "QImage: out of memory, returning null image",
        "load glyph failed err=40 face=0x55b1914e4cf0, glyph=49",
        noMemory.c_str(),
    };
    for (const char* message : messages) {
        SCOPED_TRACE(message);
        for (const bool startingUp : {true, false}) {
            EXPECT_EXIT(
                {
                    EndOnQtOutOfMemory();
                    std::unique_ptr<StartUpWatch> watch;
                    if (startingUp)
                        watch = std::make_unique<StartUpWatch>();
                    qWarning("%s", message);
                    std::_Exit(9);
                },
                ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
        }
    }
}

// A library that cannot be mapped makes Qt report a platform plugin that
// could not be loaded; with the address space nearly used up that is
// memory, not a missing display.
TEST(StartUpDeathTest, AFatalStartWithTheAddressSpaceUsedUpIsOutOfMemory)
{
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":0", 1);
            unsetenv("QT_QPA_PLATFORM");
            StartUpWatch watch;
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            SetLimit(RLIMIT_AS, static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                                    (rlim_t{4} << 20));
            qWarning("Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found.");
            qFatal("%s", kQtFatal);
        },
        ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
}

// Qt's warnings that it went on without what it could not make, worded in
// no telling way, with the address space nearly used up; with room left the
// same warning passes on.
void WarnWithAddressSpace(bool usedUp)
{
    EndOnQtOutOfMemory();
    if (usedUp) {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        SetLimit(RLIMIT_AS,
                 static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{4} << 20));
    }
    qWarning("QPainter::begin: Paint device returned engine == 0, type: 2");
    std::_Exit(9);
}

TEST(StartUpDeathTest, AWarningWithTheAddressSpaceUsedUpIsOutOfMemory)
{
    EXPECT_EXIT(WarnWithAddressSpace(true), ::testing::ExitedWithCode(1), "^palvoran: out of memory\n$");
    EXPECT_EXIT(WarnWithAddressSpace(false), ::testing::ExitedWithCode(9),
                "Paint device returned engine == 0");
}

std::vector<std::pair<QtMsgType, QString>> gMessages;

TEST(StartUpTest, MessagesOfASuccessfulStartAreHeldThenPassedOn)
{
    gMessages.clear();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        gMessages.emplace_back(type, text);
    });
    {
        StartUpWatch watch;
        qWarning("one");
        qInfo("two");
        EXPECT_TRUE(gMessages.empty());
    }
    qCritical("three");
    qInstallMessageHandler(nullptr);
    const std::vector<std::pair<QtMsgType, QString>> expected{
        {QtWarningMsg, "one"}, {QtInfoMsg, "two"}, {QtCriticalMsg, "three"}};
    EXPECT_EQ(gMessages, expected);
}

TEST(StartUpTest, OtherMessagesPassTheOutOfMemoryWatch)
{
    gMessages.clear();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        gMessages.emplace_back(type, text);
    });
    EndOnQtOutOfMemory();
    qWarning("QThread::start: started twice");
    // FreeType's error 0x14, not its out of memory (0x40).
    qWarning("load glyph failed err=14 face=0x1, glyph=4");
    qInstallMessageHandler(nullptr);
    const std::vector<std::pair<QtMsgType, QString>> expected{
        {QtWarningMsg, "QThread::start: started twice"},
        {QtWarningMsg, "load glyph failed err=14 face=0x1, glyph=4"}};
    EXPECT_EQ(gMessages, expected);
}

} // namespace
