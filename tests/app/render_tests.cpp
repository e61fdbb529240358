// Headless rendering through the real program, compared with the picture the
// windows draw, and the rules for the file it writes.
#include "app_fixture.h"
#include "file_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "app/picture_file.h"
#include "tests/support/error_texts.h"

namespace {

struct Outcome {
    int status;
    std::string err;
};

// Runs the program through QProcess, which suits arguments that are valid text. A crash is
// reported as -1, which no exit code of the program can equal.
Outcome Palvoran(const QStringList& args)
{
    QProcess p;
    p.start(PALVORAN_BINARY, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardError().toStdString()};
}

struct RawOutcome {
    int status;
    std::string out;
    std::string err;
};

// What a test can change about the child's surroundings; the defaults leave the directory, the
// size limit and the output pipe as they are.
struct RawOptions {
    std::string dir = ".";                  // the working directory
    rlim_t fileSizeLimit = RLIM_INFINITY;   // RLIMIT_FSIZE, with SIGXFSZ ignored
    bool outputReaderGone = false;          // standard output a pipe nobody reads
};

// The real program with its arguments as bytes (QProcess would take them as
// UTF-8 text), standard output and error captured.
RawOutcome RunBytes(const std::vector<std::string>& args, const RawOptions& options = {})
{
    // Owns the bytes that argv points into. It is filled completely before the pointers are taken,
    // because a later insertion could move the strings and leave the pointers dangling.
    std::vector<std::string> words{PALVORAN_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);

    int out[2], err[2];
    // With O_CLOEXEC the child's copies of the four pipe ends vanish at exec. dup2 does not pass
    // the flag on, so descriptors 1 and 2 stay open in the program.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {-1, {}, {}};
    }
    // Closed before the fork, so neither process holds a read end and writing to the pipe fails
    // with EPIPE. The -1 makes poll skip the entry and lets the loop below count it as finished.
    if (options.outputReaderGone) {
        close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        dup2(out[1], 1);
        dup2(err[1], 2);
        // An ignored signal stays ignored across exec, so the default is restored here. A program
        // that leaves SIGPIPE alone then dies of it, which shows as status -13, not as an exit
        // code.
        signal(SIGPIPE, SIG_DFL);
        if (options.fileSizeLimit != RLIM_INFINITY) {
            // Ignoring SIGXFSZ also survives exec. Without it the first write past the limit would
            // kill the program; with it the write fails with EFBIG and the program can report
            // that.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The change of directory comes before execv, so a relative program path would be looked
        // up from the new directory. Status 126 means the directory failed and 127 that exec did;
        // _exit keeps the child from running the test process's exit handlers.
        if (chdir(options.dir.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or read would never report end of file and the loop
    // would run into its timeout.
    close(out[1]);
    close(err[1]);
    RawOutcome outcome{-1, {}, {}};
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    // Both pipes are drained together. Reading one to its end first could block for ever, with the
    // child waiting for room in the other.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // The 60 seconds limit one silent wait, not the whole run; each poll starts them afresh.
        const int ready = poll(fds, 2, 60000);
        if (ready == 0) {
            ADD_FAILURE() << "the program did not end within 60 s";
            kill(pid, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Any event counts, not only POLLIN: once the writer is gone poll may report just
            // POLLHUP, and the read that follows then returns 0 and closes the entry.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // Reached at end of file or on a real error. An interrupted read leaves the
                // descriptor open, so the next poll tries it again.
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // Only a timeout leaves descriptors open here; after a normal end both entries are -1.
    for (int fd : {fds[0].fd, fds[1].fd})
        if (fd >= 0)
            close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit codes stay as they are and a signal becomes its negative number, so a run killed by the
    // timeout gives -9.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

// A file that cannot be opened and an empty one both give an empty array; tests that must tell
// them apart need another check.
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds a temporary directory of its own to each test. Path gives names as Qt text for Palvoran,
// BytePath the same place as file system bytes for RunBytes.
class RenderTest : public AppTest {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    std::string Bytes() const { return QFile::encodeName(dir.path()).toStdString(); }
    std::string BytePath(const std::string& name) const { return Bytes() + "/" + name; }
    QTemporaryDir dir;
};

// The expected picture is drawn by the windows in this process, the written ones by a separate run
// with no options. Converting to RGB888 removes differences in how the formats store pixels, so
// the comparison is of colours alone.
TEST_F(RenderTest, WritesWhatStartDrawsInEveryFormat)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    const QImage expected = Picture();
    for (const char* name : {"design.png", "design.bmp", "design.ppm", "DESIGN.PNG"}) {
        SCOPED_TRACE(name);
        const Outcome run = Palvoran({"--render", Path(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage written = QImage(Path(name)).convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(written.size(), QSize(500, 505));
        EXPECT_TRUE(written == expected);
    }
}

TEST_F(RenderTest, TakesTheTextsAsTheControlsWould)
{
    Control_Panel->EditX1->SetText("-2");
    Control_Panel->EditY1->SetText("-1.5");
    Control_Panel->SpinEditAlfa->SetText("120");
    Control_Panel->SpinEditBeta->SetText("x");
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    ASSERT_TRUE(errors.empty());
    // The text "x" is no number, and this pins what the control makes of it: Beta is 1. The run
    // below gets the same text and has to arrive at the same picture.
    ASSERT_EQ(Beta, 1);
    const Outcome run = Palvoran({"--render", Path("a.png"), "--x1", "-2", "--y1", "-1.5", "--alfa",
                              "120", "--beta", "x"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(QImage(Path("a.png")).convertToFormat(QImage::Format_RGB888) == Picture());
}

TEST_F(RenderTest, AnArithmeticErrorWritesNoFile)
{
    QFile old(Path("kept.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older picture");
    old.close();
    struct Case {
        QStringList args;
        std::string message;
    };
    // Each message must be the whole of standard error. The third case works because 1e400 is
    // beyond the largest double, about 1.8e308.
    const Case cases[] = {
        {{"--x1", "1", "--x2", "1"}, ZeroDivideReport() + "\n"},
        {{"--alfa", "0"}, ZeroDivideReport() + "\n"},
        {{"--y1", "1e400"}, OverflowReport() + "\n"},
        {{"--x1", "0.3", "--x2", "0.3000002", "--y1", "0"}, InvalidOpReport() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // One name does not exist yet and the other holds older bytes, so a failed run can be seen
        // neither to create a file nor to touch one.
        for (const char* name : {"new.png", "kept.png"}) {
            const Outcome run = Palvoran(QStringList{"--render", Path(name)} + c.args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.message);
        }
        EXPECT_FALSE(QFile::exists(Path("new.png")));
        EXPECT_EQ(Contents(Path("kept.png")), "an older picture");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.png"});
}

TEST_F(RenderTest, AFileThatCannotBeWrittenIsOneLine)
{
    for (const QString& path : {Path("missing/a.png"), Path("a.gif"), Path("noext")}) {
        SCOPED_TRACE(path.toStdString());
        const Outcome run = Palvoran({"--render", path});
        EXPECT_EQ(run.status, 1);
        ASSERT_FALSE(run.err.empty());
        // The first newline must also be the last character, which means exactly one line. The
        // assertion above rules out an empty text, for which size() - 1 would wrap round.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(path.toStdString()), std::string::npos) << run.err;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderTest, UsageHelpAndVersion)
{
    // The unknown option comes after a complete --render, so the last check shows that nothing is
    // drawn before the whole command line is accepted.
    const Outcome bad = Palvoran({"--render", Path("a.png"), "--gamma", "3"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: palvoran"), std::string::npos);
    EXPECT_EQ(Palvoran({"--render"}).status, 2);
    EXPECT_EQ(Palvoran({"--help"}).status, 0);
    EXPECT_EQ(Palvoran({"--version"}).status, 0);
    EXPECT_FALSE(QFile::exists(Path("a.png")));
}

TEST_F(RenderTest, SavingReplacesAnExistingFileWhole)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    const QString path = Path("picture.ppm");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new file's 757,515 bytes, so writing over the start without cutting off the
    // rest would show in the size.
    old.write(QByteArray(2'000'000, 'x'));
    old.close();
    EXPECT_EQ(SavePicture(Draw3D->Image->Picture().Bitmap(), path.toStdString()), "");
    const QByteArray bytes = Contents(path);
    // The header takes 3 + 8 + 4 = 15 bytes, then each of the 500 by 505 pixels takes three.
    EXPECT_EQ(bytes.size(), 15 + 500 * 505 * 3);
    EXPECT_TRUE(bytes.startsWith("P6\n500 505\n255\n"));
    EXPECT_TRUE(QImage(path).convertToFormat(QImage::Format_RGB888) == Picture());
    // A failure leaves the file as it was.
    EXPECT_NE(SavePicture(Draw3D->Image->Picture().Bitmap(), Path("picture.tiff").toStdString()), "");
    EXPECT_EQ(Contents(path), bytes);
}

TEST_F(RenderTest, ADashWritesPngToStandardOutput)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    // Runs inside the temporary directory, so a file literally named "-" would turn up in the
    // listing below.
    const RawOutcome run = RunBytes({"--render", "-"}, {.dir = Bytes()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with("\x89PNG\r\n"));
    EXPECT_TRUE(Decoded(run.out) == Picture());
    EXPECT_TRUE(Names(Bytes()).empty());

    // A reader that went away is a write error like any other.
    const RawOutcome gone = RunBytes({"--render", "-"}, {.dir = Bytes(), .outputReaderGone = true});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "palvoran: cannot write standard output: Broken pipe\n");
}

TEST_F(RenderTest, ANameThatIsNotUtf8IsWrittenAsItsBytes)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    // The bytes ff and fe never occur in UTF-8, so this name would not survive a trip through Qt
    // text; hence RunBytes.
    const std::string name = "\xff\xfe.png";
    const RemovedAtEnd removed{BytePath(name)};
    const RawOutcome run = RunBytes({"--render", BytePath(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(Bytes()), std::set<std::string>{name});
    EXPECT_TRUE(Decoded(Slurp(BytePath(name))) == Picture());
}

TEST_F(RenderTest, AWriteErrorInEveryFormatIsOneTrueLineAndLeavesNoNewFile)
{
    const std::string device = FullDevice(Bytes());
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        Put(BytePath(std::string("old.") + format), "old");
        // Taken anew for each format, because the directory gains an old file and perhaps a link
        // on every pass. Comparing whole listings also catches temporary files left behind.
        const std::set<std::string> before = Names(Bytes());
        // A file larger than the process may write: the write fails midway.
        for (const std::string name : {"old", "new"}) {
            const std::string path = BytePath(name + "." + format);
            const RawOutcome run = RunBytes({"--render", path}, {.fileSizeLimit = 4096});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "palvoran: cannot write '" + path + "': File too large\n");
        }
        EXPECT_EQ(Names(Bytes()), before);
        EXPECT_TRUE(Slurp(BytePath(std::string("old.") + format)) == "old");
        // A full device behind a link.
        if (device.empty())
            continue;
        // The link carries the extension that selects the format, while the data goes to the
        // device. The message has to name the link, not its target.
        const std::string link = BytePath(std::string("full.") + format);
        ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        const RawOutcome full = RunBytes({"--render", link});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "palvoran: cannot write '" + link + "': No space left on device\n");
    }
}

TEST_F(RenderTest, ANameInAMessageStaysOnOneLine)
{
    const RawOutcome run = RunBytes({"--render", BytePath("no\nsuch/it's.png")});
    EXPECT_EQ(run.status, 1);
    // The newline and the quote in the name come out as a backslash with n and a backslash with
    // the quote, so the message stays one line and its quoting stays readable.
    EXPECT_EQ(run.err, "palvoran: cannot write '" + BytePath("no\\nsuch/it\\'s.png") +
                           "': No such file or directory\n");
}

} // namespace
