// A signal that ends the process while a picture file is written: the new
// file goes, the old one stays, and the process ends by that signal.  Each
// case runs in a child process of its own (a death test), the signal raised
// from inside the writer's system calls at the step the case names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "pictures/file_signals.h"
#include "pictures/picture_file.h"
#include "pictures/picture_file_probe.h"

namespace {

std::set<std::string> Names(const std::string& dir)
{
    std::set<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (const dirent* e = d ? readdir(d) : nullptr)
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    if (d)
        closedir(d);
    return names;
}

std::string Slurp(const std::string& path)
{
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t n;
    while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(n));
    if (fd >= 0)
        close(fd);
    return bytes;
}

void Put(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

enum class Step { Write, Fsync, Close };
int raised = 0; // the signal the injected calls raise
Step at = Step::Write;
int writes = 0;

// Writes at most 100 bytes a call, so that a file takes several; raises the
// signal on the second write.
ssize_t WriteThenSignal(int fd, const void* data, size_t size)
{
    if (at == Step::Write && ++writes == 2)
        raise(raised);
    return ::write(fd, data, std::min<size_t>(size, 100));
}
int FsyncThenSignal(int fd)
{
    if (at == Step::Fsync)
        raise(raised);
    return ::fsync(fd);
}
int CloseThenSignal(int fd)
{
    const int rc = ::close(fd);
    if (at == Step::Close)
        raise(raised);
    return rc;
}

const std::string kPicture(1000, 'p');

class FileSignalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/file_signals_tests-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        Put(dir + "/old.png", "old");
    }
    void TearDown() override
    {
        for (const std::string& name : Names(dir))
            unlink((dir + "/" + name).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

// Writes kPicture to `path` whole, or in three pieces with PictureFileWriter,
// with the signal raised at the step given; ends the child with status 0
// if the save returns.
[[noreturn]] void SaveWithSignal(const std::string& path, bool inPieces)
{
    HandleFileSignals();
    PictureFileCallsForTesting() = {WriteThenSignal, FsyncThenSignal, CloseThenSignal, ::renameat};
    if (!inPieces) {
        (void)SaveBytes(kPicture, path);
    } else {
        PictureFileWriter file(path);
        (void)file.Open();
        for (int piece = 0; piece < 3; ++piece)
            (void)file.Write(std::string_view(kPicture).substr(piece * 400, 400));
        (void)file.Commit();
    }
    std::_Exit(0);
}

TEST_F(FileSignalsTest, ASignalMidWriteRemovesTheNewFileAndEndsTheProcessByIt)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Step step : {Step::Write, Step::Fsync, Step::Close}) {
            for (const bool inPieces : {false, true}) {
                for (const char* name : {"old.png", "new.png"}) {
                    SCOPED_TRACE(std::string(strsignal(signal)) + " at step " +
                                 std::to_string(static_cast<int>(step)) +
                                 (inPieces ? " in pieces, " : " whole, ") + name);
                    raised = signal;
                    at = step;
                    writes = 0;
                    EXPECT_EXIT(SaveWithSignal(dir + "/" + name, inPieces), testing::KilledBySignal(signal),
                                "");
                    EXPECT_EQ(Names(dir), std::set<std::string>{"old.png"});
                    EXPECT_EQ(Slurp(dir + "/old.png"), "old");
                }
            }
        }
    }
}

TEST_F(FileSignalsTest, ASignalTheProcessWasStartedWithIgnoredStaysIgnored)
{
    raised = SIGHUP;
    at = Step::Write;
    writes = 0;
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN);
            SaveWithSignal(dir + "/old.png", false);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Names(dir), std::set<std::string>{"old.png"});
    EXPECT_EQ(Slurp(dir + "/old.png"), kPicture);
}

TEST_F(FileSignalsTest, ASignalAfterTheRenameLeavesTheFileInPlace)
{
    EXPECT_EXIT(
        {
            HandleFileSignals();
            if (SaveBytes(kPicture, dir + "/old.png").empty() &&
                SaveBytes(kPicture, dir + "/new.png").empty())
                raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(Names(dir), (std::set<std::string>{"new.png", "old.png"}));
    EXPECT_EQ(Slurp(dir + "/old.png"), kPicture);
    EXPECT_EQ(Slurp(dir + "/new.png"), kPicture);
}

TEST_F(FileSignalsTest, AWriterInPiecesReplacesOnlyOnCommit)
{
    {
        PictureFileWriter file(dir + "/old.png");
        ASSERT_EQ(file.Open(), "");
        ASSERT_EQ(file.Write("new "), "");
        EXPECT_EQ(Names(dir).size(), 2u); // the old file and the hidden new one
        EXPECT_EQ(Slurp(dir + "/old.png"), "old");
        // Destroyed without a commit: nothing new stays.
    }
    EXPECT_EQ(Names(dir), std::set<std::string>{"old.png"});
    PictureFileWriter file(dir + "/old.png");
    ASSERT_EQ(file.Open(), "");
    for (const char* piece : {"a ", "new ", "picture"})
        ASSERT_EQ(file.Write(piece), "");
    ASSERT_EQ(file.Commit(), "");
    EXPECT_EQ(Names(dir), std::set<std::string>{"old.png"});
    EXPECT_EQ(Slurp(dir + "/old.png"), "a new picture");
    // A failure to open is the one line; the later calls repeat it.
    PictureFileWriter missing(dir + "/no/such.png");
    const std::string failure = "cannot write '" + dir + "/no/such.png': No such file or directory";
    EXPECT_EQ(missing.Open(), failure);
    EXPECT_EQ(missing.Write("x"), failure);
    EXPECT_EQ(missing.Commit(), failure);
}

// The new file's name is never longer than the target's, except up to the
// 14 bytes every system allows, and never beyond NAME_MAX.
TEST_F(FileSignalsTest, TheNewFilesNameIsNoLongerThanTheTargets)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        std::size_t target;
        std::size_t made;
    };
    for (const Case c : {Case{1, 9}, Case{7, 14}, Case{14, 14}, Case{15, 15}, Case{100, 100},
                         Case{NAME_MAX, NAME_MAX}, Case{NAME_MAX + 10, NAME_MAX}}) {
        std::string name;
        const int made = CreateHeldFile(fd, std::string(c.target, 'x'), name);
        ASSERT_GE(made, 0) << c.target << ": " << std::strerror(errno);
        EXPECT_EQ(name.size(), c.made) << c.target;
        EXPECT_EQ(name[0], '.');
        EXPECT_TRUE(Names(dir).contains(name));
        close(made);
        RemoveHeldFile();
        EXPECT_FALSE(Names(dir).contains(name));
    }
    close(fd);
}

} // namespace
