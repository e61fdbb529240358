// Headless rendering through the real program, compared with the picture the
// windows draw, and the rules for the file it writes.
#include "app_fixture.h"
#include "file_helpers.h"
#include "run_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sstream>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "core/bitmap.h"
#include "front/render.h"
#include "front/windows_launch.h"
#include "pictures/picture_file.h"
#include "pictures/quoted.h"
#include "tests/support/error_texts.h"

namespace {

// The status is the exit code, or the negated signal number when a signal ended the run, so a
// death by SIGKILL reads as -9 and can't be mistaken for an exit with 1 or 2.
struct RawOutcome {
    int status;
    std::string out;
    std::string err;
};

// The defaults describe a plain run from the test's own directory. Tests name just the fields they
// change, in designated initializers, which C++ accepts only in the order of declaration here.
struct RawOptions {
    std::string dir = ".";                 // the working directory, of any depth
    rlim_t fileSizeLimit = RLIM_INFINITY;  // RLIMIT_FSIZE; SIGXFSZ is left at its default
    bool outputReaderGone = false;         // standard output a pipe nobody reads
    std::string outputFile = {};           // standard output written to this file instead
    std::vector<std::string> env = {};     // NAME=VALUE, added to the environment
    std::string program = PALVORAN_BINARY; // what is run
};

// The real program with its arguments as bytes (QProcess would take them as
// UTF-8 text), standard output and error captured.
RawOutcome RunBytes(const std::vector<std::string>& args, const RawOptions& options = {})
{
    // argv points into these strings, so the vector must be complete before the pointers are taken
    // and must stay unchanged until the child has called exec.
    std::vector<std::string> words{options.program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // The added variables stand before the inherited ones, so a lookup that stops at the first
    // match finds the option's value even when the tests' own environment has the same name.
    std::vector<std::string> variables(options.env);
    for (char** e = environ; *e; ++e)
        variables.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    // Entered a component at a time: a directory deeper than PATH_MAX cannot
    // be entered by its whole name.
    std::vector<std::string> steps;
    // For "/a/b" the first slash is at 0 and gives the step "/", then come "a" and "b". A doubled
    // slash gives an empty step, which the child passes over. The list is built before the fork
    // because allocating memory isn't async-signal-safe.
    for (std::size_t at = 0; at < options.dir.size();) {
        const std::size_t slash = options.dir.find('/', at);
        const std::size_t end = slash == std::string::npos ? options.dir.size() : slash;
        steps.push_back(end == 0 ? "/" : options.dir.substr(at, end - at));
        at = end + 1;
    }
    // Opened before the fork, so a relative name is taken from the test's directory and not from
    // options.dir. The descriptor closes on exec; only its copy made by dup2 as descriptor 1
    // reaches the program.
    const int outputFd = options.outputFile.empty() ? -1
                                                    : open(options.outputFile.c_str(),
                                                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the program, since dup2 doesn't carry the
    // flag over to descriptors 1 and 2. A read end surviving in the program would prevent the
    // broken pipe that outputReaderGone is meant to cause.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {-1, {}, {}};
    }
    // Closed before the fork, so neither process holds a read end and the first write fails. The
    // value -1 makes poll ignore the entry and tells the loop below that this stream is finished.
    if (options.outputReaderGone) {
        close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        dup2(outputFd >= 0 ? outputFd : out[1], 1);
        dup2(err[1], 2);
        // An ignored signal stays ignored across exec. Resetting both makes the outcome depend on
        // what the program does about them, not on how the tests were started.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (options.fileSizeLimit != RLIM_INFINITY) {
            // Soft and hard limit are lowered together, so an unprivileged program can't raise its
            // limit again.
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const std::string& step : steps)
            if (!step.empty() && chdir(step.c_str()) != 0)
                _exit(126);
        // A relative program name would be looked up here, after the directory change. The codes
        // 126 and 127 set a failed chdir and a failed exec apart from the 0, 1 and 2 the tests
        // expect.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // While the parent still held a write end, read would never report the end of the stream and
    // the loop below would run into its timeout.
    close(out[1]);
    close(err[1]);
    if (outputFd >= 0)
        close(outputFd);
    RawOutcome outcome{-1, {}, {}};
    // Both pipes are watched at once. Reading one to its end first could block for good if the
    // program filled the other pipe and waited for it to be emptied.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // The 60 s start anew with each call, so they bound the time without any output or
        // closing, not the whole run.
        const int ready = poll(fds, 2, 60000);
        if (ready == 0) {
            ADD_FAILURE() << "the program did not end within 60 s";
            kill(pid, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A closed writer shows up as POLLHUP even though just POLLIN was asked for, so any
            // event leads to a read, and that read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // An end of stream and a real read error both retire the descriptor. With both
                // entries at -1 the outer loop ends.
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // Descriptors are still open here only when the loop was left by the timeout.
    for (int fd : {fds[0].fd, fds[1].fd})
        if (fd >= 0)
            close(fd);
    int status = 0;
    // Reaped in every case, after the timeout's SIGKILL too, so no zombie stays behind for the
    // later tests.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return outcome;
}

QByteArray Contents(const QString& path)
{
    // A file that can't be opened gives the same empty array as an empty file. Callers therefore
    // compare with contents that aren't empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every test gets a temporary directory of its own, removed with the fixture. Path serves the Qt
// side; Bytes and BytePath give the same place as raw bytes, for names that a QString can't carry
// unchanged.
class RenderTest : public AppTest {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    std::string Bytes() const { return QFile::encodeName(dir.path()).toStdString(); }
    std::string BytePath(const std::string& name) const { return Bytes() + "/" + name; }
    QTemporaryDir dir;
};

TEST_F(RenderTest, WritesWhatStartDrawsInEveryFormat)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    const QImage expected = Picture();
    // The upper-case name checks that the format is chosen from the ending without regard to case.
    for (const char* name : {"design.png", "design.bmp", "design.ppm", "DESIGN.PNG"}) {
        SCOPED_TRACE(name);
        const Outcome run = Palvoran({"--render", Path(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        // The formats may load with different pixel layouts. Converting to RGB888 leaves just the
        // colours to be compared.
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
    // The text "x" is no number, yet it raises no report and leaves Beta at 1. The command line
    // below has to accept the same text and arrive at the same picture.
    ASSERT_EQ(Beta, 1);
    const Outcome run =
        Palvoran({"--render", Path("a.png"), "--x1", "-2", "--y1", "-1.5", "--alfa", "120", "--beta", "x"});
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
    // Each line pairs the arguments with the full standard error expected: the report's text and
    // one newline. 1e400 lies beyond the largest double, about 1.8e308, hence the overflow.
    const Case cases[] = {
        {{"--x1", "1", "--x2", "1"}, ZeroDivideReport() + "\n"},
        {{"--alfa", "0"}, ZeroDivideReport() + "\n"},
        {{"--y1", "1e400"}, OverflowReport() + "\n"},
        {{"--x1", "0.3", "--x2", "0.3000002", "--y1", "0"}, InvalidOpReport() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The same failure is tried on a name that doesn't exist yet and on one that does: the
        // first must not appear, the second must keep its old bytes.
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
    // Three different causes: a directory that isn't there, an ending that --render doesn't write,
    // and no ending at all.
    for (const QString& path : {Path("missing/a.png"), Path("a.gif"), Path("noext")}) {
        SCOPED_TRACE(path.toStdString());
        const Outcome run = Palvoran({"--render", path});
        EXPECT_EQ(run.status, 1);
        // This has to stop the test. For an empty text size() - 1 wraps around to npos, which is
        // also what find returns, and the next check would pass with no message printed.
        ASSERT_FALSE(run.err.empty());
        // The first newline is also the last character, so the message is exactly one finished
        // line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(path.toStdString()), std::string::npos) << run.err;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderTest, UsageHelpAndVersion)
{
    const Outcome bad = Palvoran({"--render", Path("a.png"), "--gamma", "3"});
    // Status 2 stands for a command line that is refused, against 1 for a request that was
    // understood but failed.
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
    // The old file is longer than the new one, 2,000,000 against 757,515 bytes, so writing over it
    // without cutting it would leave a tail that the size check finds.
    old.write(QByteArray(2'000'000, 'x'));
    old.close();
    EXPECT_EQ(SavePicture(Draw3D->Image->Picture().Bitmap(), path.toStdString()), "");
    const QByteArray bytes = Contents(path);
    // The header "P6\n500 505\n255\n" has 3 + 8 + 4 = 15 bytes; the pixels follow at three bytes
    // each, 500 * 505 * 3 = 757,500.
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
    // Run inside the temporary directory, so that a file wrongly created under the name "-" would
    // show up in the check of Names below.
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
    // The bytes 0xff and 0xfe occur nowhere in valid UTF-8, so any conversion to text and back on
    // the way to the file would change the name.
    const std::string name = "\xff\xfe.png";
    const RemovedAtEnd removed{BytePath(name)};
    const RawOutcome run = RunBytes({"--render", BytePath(name)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(Bytes()), std::set<std::string>{name});
    EXPECT_TRUE(Decoded(Slurp(BytePath(name))) == Picture());
}

TEST_F(RenderTest, AWriteErrorInEveryFormatIsOneTrueLineAndLeavesNoNewFile)
{
    // An empty name means that no full device can be had here; the part of the loop that needs one
    // is then left out.
    const std::string device = FullDevice(Bytes());
    // The file size limit (ulimit -f) with SIGXFSZ at its default, as a shell
    // leaves it: the write fails midway and is reported, the process is not
    // killed.  Every format, the turntable and standard output.
    struct Case {
        const char* format;
        std::vector<std::string> options;
    };
    // Each picture has to come out longer than the 4,096 bytes allowed below, or the write would
    // succeed. The turntable gets a range of angles to draw.
    const Case cases[] = {
        {"png", {}}, {"bmp", {}}, {"ppm", {}},
        {"svg", {}}, {"pdf", {}}, {"gif", {"--from", "1", "--to", "31"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string action = std::string(c.format) == "gif" ? "--turntable" : "--render";
        Put(BytePath(std::string("old.") + c.format), "old");
        // Taken anew for each format, because the old files and the links of the earlier rounds
        // stay in the directory.
        const std::set<std::string> before = Names(Bytes());
        for (const std::string name : {"old", "new"}) {
            const std::string path = BytePath(name + "." + c.format);
            std::vector<std::string> args{action, path};
            args.insert(args.end(), c.options.begin(), c.options.end());
            // If the default action of SIGXFSZ took effect, the status would be a negative signal
            // number instead of 1.
            const RawOutcome run = RunBytes(args, {.fileSizeLimit = 4096});
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "palvoran: cannot write '" + path + "': File too large\n");
        }
        // The same set of names as before the runs means that neither "new" nor any temporary file
        // was left, hidden ones included.
        EXPECT_EQ(Names(Bytes()), before);
        EXPECT_TRUE(Slurp(BytePath(std::string("old.") + c.format)) == "old");
        // A full device behind a link.
        if (device.empty() || action != "--render")
            continue;
        const std::string link = BytePath(std::string("full.") + c.format);
        ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        const RawOutcome full = RunBytes({"--render", link});
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "palvoran: cannot write '" + link + "': No space left on device\n");
    }
    // Here the limit strikes the file behind descriptor 1, which the program didn't open itself,
    // so the message names standard output and no path.
    const RawOutcome out =
        RunBytes({"--render", "-"}, {.fileSizeLimit = 4096, .outputFile = BytePath("out")});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.err, "palvoran: cannot write standard output: File too large\n");
}

// Removes the tree `name` in the directory `at`, however deep.
void RemoveTree(int at, const std::string& name)
{
    // Opening fails for a plain file because of O_DIRECTORY and for a symbolic link because of
    // O_NOFOLLOW. Both are then unlinked themselves, so a link's target is never entered.
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(at, name.c_str(), 0);
        return;
    }
    // The stream takes over the descriptor, and closedir closes it. It must stay open until the
    // recursion below is done, since the children are addressed relative to it.
    DIR* d = fdopendir(fd);
    // The names are collected first, so that no entry is removed while the directory is still
    // being read.
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    for (const std::string& n : names)
        RemoveTree(fd, n);
    closedir(d);
    // Works only on an empty directory, hence after the children.
    unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

// Every name in the directory `fd`, and the bytes of one file there.
std::set<std::string> NamesAt(int fd)
{
    std::set<std::string> names;
    // The stream gets a duplicate, because closedir would otherwise close the caller's descriptor.
    // Both share one read position, so a second listing through the same descriptor would begin
    // where this one ended.
    DIR* d = fdopendir(dup(fd));
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.insert(e->d_name);
    closedir(d);
    return names;
}
std::string SlurpAt(int at, const char* name)
{
    const int fd = openat(at, name, O_RDONLY | O_CLOEXEC);
    // The file is read through its descriptor's entry in /proc, which stays short however deep the
    // file lies. The placeholder text makes a file that can't be opened differ from an empty one.
    return fd < 0 ? std::string("<unreadable>") : Slurp("/proc/self/fd/" + std::to_string(fd));
}

TEST_F(RenderTest, AnyNameThatCanBeMadeCanBeWrittenAndReplaced)
{
    QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    const QImage expected = Picture();
    // The longest last component, and the longest whole name: 4,095 bytes.
    const std::string longest = std::string(NAME_MAX - 4, 'n') + ".png";
    std::string dir = Bytes();
    // Each round adds 201 bytes and runs only while more than 250 are left for the last component.
    // Between 50 and 250 bytes therefore remain at the end, which is room for ".png" and within
    // NAME_MAX.
    while (PATH_MAX - 1 - (dir.size() + 1) > 250) {
        dir += "/" + std::string(200, 'p');
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    }
    const std::string fullest = dir + "/" + std::string(PATH_MAX - 1 - (dir.size() + 1) - 4, 'q') + ".png";
    ASSERT_EQ(fullest.size(), std::size_t{PATH_MAX - 1});
    for (const std::string& path : {BytePath(longest), fullest}) {
        SCOPED_TRACE(path.size());
        // The first run creates the file, the second replaces it.
        for (int time = 0; time < 2; ++time) {
            const RawOutcome run = RunBytes({"--render", path});
            ASSERT_EQ(run.status, 0) << run.err.substr(0, 300);
        }
        EXPECT_TRUE(Decoded(Slurp(path)) == expected);
        // A temporary file that was neither renamed nor removed would be found by its leading dot.
        for (const std::string& name : Names(path.substr(0, path.rfind('/'))))
            EXPECT_NE(name[0], '.') << "left behind: " << name;
    }

    // A working directory deeper than PATH_MAX: a new file, then replaced.
    const int top = open(Bytes().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    std::string deepPath = Bytes() + "/deep";
    ASSERT_EQ(mkdirat(top, "deep", 0755), 0);
    int deep = openat(top, "deep", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each level adds 201 bytes, so the loop ends with a path between 4,297 and 4,497 bytes, well
    // past the limit of 4,096.
    while (deepPath.size() <= PATH_MAX + 200) {
        const std::string piece(200, 'd');
        ASSERT_EQ(mkdirat(deep, piece.c_str(), 0755), 0);
        const int next = openat(deep, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(deep);
        deep = next;
        deepPath += "/" + piece;
    }
    for (int time = 0; time < 3; ++time) {
        // The program gets a short relative name. RunBytes enters deepPath one component at a
        // time, so no single call sees the long name.
        const RawOutcome run = RunBytes({"--render", "new.png"}, {.dir = deepPath});
        EXPECT_EQ(run.status, 0) << "run " << time << ": " << run.err;
    }
    EXPECT_EQ(NamesAt(deep), std::set<std::string>{"new.png"});
    EXPECT_TRUE(Decoded(SlurpAt(deep, "new.png")) == expected);
    close(deep);
    // Done by hand, since the tree can't be reached by its whole name.
    RemoveTree(top, "deep");
    close(top);
}

// The real program stopped while its hidden new file exists, then sent the
// signal and let go on: it ends by that signal, the new file is gone and the
// old one is as it was.  A run that renamed its file before it could be
// stopped shows nothing and is repeated.
TEST_F(RenderTest, ASignalWhileWritingRemovesTheNewFile)
{
    const std::string path = BytePath("old.bmp");
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int caught = 0;
        for (int attempt = 0; attempt < 6 && caught == 0; ++attempt) {
            // Written again for every attempt, because a run that wasn't stopped in time has
            // already put its picture in place of the old text.
            Put(path, "old");
            // The watch is set up after Put and before the fork. Creating old.bmp thus raises no
            // event, and the program's new file can't be missed.
            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, Bytes().c_str(), IN_CREATE), 0);
            std::vector<std::string> words{PALVORAN_BINARY, "--render", path, "--scale", "8"};
            std::vector<char*> argv;
            for (std::string& w : words)
                argv.push_back(w.data());
            argv.push_back(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                // The signal mask survives exec as ignored signals do. A signal blocked by the
                // test runner would never end the program, so the mask is emptied and the three
                // signals are reset.
                sigset_t none;
                sigemptyset(&none);
                sigprocmask(SIG_SETMASK, &none, nullptr);
                for (const int s : {SIGINT, SIGTERM, SIGHUP})
                    ::signal(s, SIG_DFL);
                execv(argv[0], argv.data());
                _exit(127);
            }
            ASSERT_GT(pid, 0);
            pollfd ready{watch, POLLIN, 0};
            // False when the wait ran out or failed; such an attempt then doesn't count as held.
            const bool created = poll(&ready, 1, 60000) == 1;
            // SIGSTOP can't be caught or put off by the program, which therefore stands still with
            // its files as they are at that moment.
            kill(pid, SIGSTOP);
            int status = 0;
            // Returns for a stop as well as for an end. If the program had already finished, this
            // call has reaped it and the status isn't a stopped one.
            waitpid(pid, &status, WUNTRACED);
            // Two names mean old.bmp and the new file beside it: the stop came after the creation
            // and before the rename.
            const bool held = created && WIFSTOPPED(status) && Names(Bytes()).size() == 2;
            // Sent while the program is stopped, so the signal is pending when SIGCONT lets it go
            // on. In the other order the program could finish its rename first.
            kill(pid, signal);
            kill(pid, SIGCONT);
            if (WIFSTOPPED(status))
                waitpid(pid, &status, 0);
            close(watch);
            // Holds for each attempt, caught or not: whether the signal or the rename won, no
            // second name may remain.
            EXPECT_EQ(Names(Bytes()), std::set<std::string>{"old.bmp"});
            // Stopped just before the rename, it still renames a whole file.
            if (held && Slurp(path) == "old") {
                ++caught;
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            }
        }
        // The attempts end with the first one caught, so 1 is success and 0 means that all six
        // runs got past the moment.
        EXPECT_EQ(caught, 1) << "the new file was never seen before it was renamed";
    }
}

// The windows take the signals the same way, and a file size limit too.
TEST_F(RenderTest, TheWindowsHandleTheSignalsOfWriting)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // An ignored signal would be inherited through exec. Without this reset the check of
        // SIGXFSZ below could pass although the program had done nothing.
        for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
            ::signal(s, SIG_DFL);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(PALVORAN_WINDOWS_BINARY, PALVORAN_WINDOWS_BINARY, nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // SigIgn and SigCgt in /proc: bit n-1 for signal n.
    const auto mask = [pid](const char* field) {
        std::istringstream status(Slurp("/proc/" + std::to_string(pid) + "/status"));
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field))
                return std::stoull(line.substr(std::strlen(field)), nullptr, 16);
        return 0ull;
    };
    const auto bit = [](int s) { return 1ull << (s - 1); };
    // SIGHUP is 1, SIGINT 2 and SIGTERM 15, so the bits are 0x1, 0x2 and 0x4000, together 0x4003.
    const unsigned long long ending = bit(SIGINT) | bit(SIGTERM) | bit(SIGHUP);
    // Handlers appear only some time after exec, so the mask is polled for up to 400 * 25 ms = 10
    // s before the checks that count.
    for (int i = 0; i < 400 && (mask("SigCgt:") & ending) != ending; ++i)
        usleep(25000);
    EXPECT_EQ(mask("SigCgt:") & ending, ending);
    // With SIGXFSZ ignored, a write beyond the limit returns an error that can be reported, and
    // the process lives on.
    EXPECT_NE(mask("SigIgn:") & bit(SIGXFSZ), 0u);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Although the signal is caught, the parent must still see a death by SIGTERM and not an
    // ordinary exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(RenderTest, ANameInAMessageStaysOnOneLine)
{
    const RawOutcome run = RunBytes({"--render", BytePath("no\nsuch/it's.png")});
    EXPECT_EQ(run.status, 1);
    // The line break comes out as a backslash and an n, and the apostrophe gets a backslash, so it
    // can't be taken for the closing quote of the name.
    EXPECT_EQ(run.err, "palvoran: cannot write '" + BytePath("no\\nsuch/it\\'s.png") +
                           "': No such file or directory\n");
}

} // namespace

// ---------------------------------------------------------------------------
// The renderer against the windows, in this process

std::string BytesOf(const core::TBitmap& bitmap)
{
    // A bitmap without pixels gives an empty text, the same as Windows returns beside an error.
    if (!bitmap.Pixels())
        return {};
    // Whole rows are taken, with any padding at their ends, so two results are equal only if the
    // rows are laid out alike too.
    return std::string(reinterpret_cast<const char*>(bitmap.Pixels()),
                       bitmap.BytesPerLine() * static_cast<std::size_t>(bitmap.Height()));
}

CommandLine Request(std::optional<std::string> x1, std::optional<std::string> x2,
                    std::optional<std::string> y1, std::optional<std::string> alfa,
                    std::optional<std::string> beta)
{
    // An absent value means that the option wasn't given and the control keeps its starting text.
    // An empty string is different: it is typed into the control.
    CommandLine c;
    c.action = CommandLine::Action::Render;
    c.file = "-";
    c.x1 = std::move(x1);
    c.x2 = std::move(x2);
    c.y1 = std::move(y1);
    c.alfa = std::move(alfa);
    c.beta = std::move(beta);
    return c;
}

class RenderAgainstWindowsTest : public AppTest {
protected:
    // What the windows show once the texts have been typed, the last x or y
    // field left, the angle texts typed (each redrawing as it comes), and
    // "Start" pressed: the report's text, or none and the view's bitmap.
    std::pair<std::string, std::string> Windows(const CommandLine& request)
    {
        // Every request starts from fresh windows, so no text or angle of an earlier case can leak
        // into the next one.
        StartProgramAfresh();
        TControl_Panel& panel = *Control_Panel;
        if (request.x1)
            panel.EditX1->SetText(*request.x1);
        if (request.x2)
            panel.EditX2->SetText(*request.x2);
        if (request.y1)
            panel.EditY1->SetText(*request.y1);
        // Fired once after all the fields are filled, however many were given, since the user is
        // taken to leave only the last one.
        if (request.x1 || request.x2 || request.y1)
            tk::Application->Fire([&panel](QObject* s) { panel.SetY2(s); }, panel.EditY1);
        if (request.alfa)
            panel.SpinEditAlfa->SetText(*request.alfa);
        if (request.beta)
            panel.SpinEditBeta->SetText(*request.beta);
        // Reports raised while typing are dropped. Only what "Start" itself reports counts as the
        // result.
        errors.clear();
        tk::Application->Fire([&panel](QObject* s) { panel.Construction(s); }, panel.Start_Button);
        if (!errors.empty())
            return {errors.back(), {}};
        return {{}, BytesOf(Draw3D->Image->Picture().Bitmap())};
    }
};

TEST_F(RenderAgainstWindowsTest, EveryInputGivesThePictureOrTheMessageOfTheWindows)
{
    using std::nullopt;
    // The largest finite double. The span from its negative to itself can't be represented, and
    // neither can larger sums built on it.
    const std::string huge = "1.7976931348623157e308";
    const CommandLine cases[] = {
        // Designs and windows.
        Request(nullopt, nullopt, nullopt, nullopt, nullopt),
        Request("-2", nullopt, "-1.5", "120", "x"),
        Request(nullopt, nullopt, nullopt, "45", "60"),
        Request("1", "-1", "-1", nullopt, nullopt),
        Request("-0.3", "0.3", "-0.3", "300", "10"),
        Request("-10", "10", "-10", "1", "89"),
        Request(nullopt, nullopt, "0", nullopt, nullopt),
        Request(nullopt, "1", nullopt, "-30", "91"),
        Request("-1", "1", "-1", "20", "30"),
        // Each kind of error, at each step that raises it.
        Request("1", "1", nullopt, nullopt, nullopt),
        Request(nullopt, nullopt, nullopt, "0", nullopt),
        Request(nullopt, nullopt, nullopt, "90", "90"),
        Request(nullopt, nullopt, "1e400", nullopt, nullopt),
        Request("1e400", nullopt, nullopt, "45", nullopt),
        Request("0.3", "0.3000002", "0", nullopt, nullopt),
        Request("-" + huge, huge, nullopt, nullopt, nullopt),
        // The derived field's text rounds beyond the double range; "Start"
        // reads that text, not the value it came from.
        Request("0", "0", huge, nullopt, nullopt),
        // Texts that are numbers only in part, or not at all.
        Request(" -2", "1e", ".", "  45", "+30"),
        Request("abc", "1.5.5", "-", "4.5", ""),
        Request("1,5", "0x10", "+3", "99999999999", "-"),
        Request("", "", "", nullopt, nullopt),
        Request("-1\xff", "\xef\xbc\x92", "-1 ", "20 ", "\t30"),
        Request("-1E0", "1e+0", "-1.e-0", "0045", "-0"),
    };
    for (const CommandLine& c : cases) {
        // Some of the texts hold bytes that aren't UTF-8 or control characters, so they are quoted
        // for the trace. The word "(none)" keeps an absent option apart from an empty text.
        SCOPED_TRACE(Quoted(c.x1.value_or("(none)")) + " " + Quoted(c.x2.value_or("(none)")) + " " +
                     Quoted(c.y1.value_or("(none)")) + " " + Quoted(c.alfa.value_or("(none)")) + " " +
                     Quoted(c.beta.value_or("(none)")));
        const auto [message, picture] = Windows(c);
        const Rendering rendering = DrawRequest(c);
        EXPECT_EQ(rendering.error, message);
        // The picture is looked at only when no error is expected, as a failed rendering has none
        // to compare.
        if (message.empty()) {
            EXPECT_TRUE(BytesOf(rendering.picture->Bitmap()) == picture) << "the pictures differ";
            EXPECT_EQ(rendering.picture->Bitmap().Width(), 500);
            EXPECT_EQ(rendering.picture->Bitmap().Height(), 505);
        }
    }
}

// A picture that differs from the windows' in one pixel is caught.
TEST_F(RenderAgainstWindowsTest, TheComparisonSeesOnePixel)
{
    const CommandLine c = Request(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const std::string windows = Windows(c).second;
    const Rendering rendering = DrawRequest(c);
    // Changes a single pixel in the middle of the picture to a colour the drawing is taken not to
    // have there. Were the comparison blind, the large test above would prove nothing.
    core::StorePixel(rendering.picture->Bitmap().ScanLine(250), 250, 1, 2, 3);
    EXPECT_FALSE(BytesOf(rendering.picture->Bitmap()) == windows);
}

// ---------------------------------------------------------------------------
// The program and the windows' program

// Every library a run loads, as the dynamic loader tells.
std::string LoadedLibraries(const std::vector<std::string>& args, const std::string& dir)
{
    // LD_DEBUG=libs makes the glibc loader write its search to standard error, mixed with the
    // program's own messages. Callers therefore search this text for names and don't compare it
    // whole.
    const RawOutcome run = RunBytes(args, {.dir = dir, .env = {"LD_DEBUG=libs"}});
    return run.err;
}

TEST_F(RenderTest, OnlyTheWindowsLoadQt)
{
    // Refused and failing command lines are in the list too, since an error path could pull in a
    // library that the normal path doesn't.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--render", "a.png"},
                                               {"--render", "-"},
                                               {"--version"},
                                               {"--help"},
                                               {"--gamma"},
                                               {"--render", "a.png", "--x1", "1", "--x2", "1"}}) {
        SCOPED_TRACE(args.front());
        const std::string loaded = LoadedLibraries(args, Bytes());
        // The loader did report: the PNG library is always there.
        EXPECT_NE(loaded.find("libpng"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("libQt"), std::string::npos) << loaded;
    }
    // The windows do load it (and, with no platform to be had, stop there).
    const RawOutcome windows =
        RunBytes({}, {.dir = Bytes(), .env = {"LD_DEBUG=libs", "QT_QPA_PLATFORM=nonsense"}});
    EXPECT_NE(windows.err.find("libQt6Widgets"), std::string::npos);
}

TEST_F(RenderTest, TheWindowsAreFoundBesideTheProgramOrWhereTheyAreInstalled)
{
    // Without a platform the windows' program answers in its own words.
    const std::string noDisplay =
        "palvoran: no display could be opened (Qt platform 'nonsense'); to draw "
        "without one use palvoran --render FILE, or start the windows under xvfb-run\n";
    // An unknown platform name makes the start of Qt fail at a known point, so the text shows that
    // the windows' program was reached without opening any window.
    const RawOutcome built = RunBytes({}, {.env = {"QT_QPA_PLATFORM=nonsense"}});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, noDisplay);

    // An installed tree: the program in bin/, the windows at the configured place.
    const std::string bin = BytePath("bin");
    const std::string windowsDir = bin + "/" + PALVORAN_WINDOWS_DIR;
    ASSERT_EQ(QDir().mkpath(QString::fromStdString(bin)), true);
    ASSERT_EQ(QDir().mkpath(QString::fromStdString(windowsDir)), true);
    // QFile::copy carries the permissions over, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(PALVORAN_BINARY, QString::fromStdString(bin + "/palvoran")));
    // First without the windows' program: the error names the configured place under the copied
    // program's own directory, not the build tree the copy came from.
    const RawOutcome alone =
        RunBytes({}, {.env = {"QT_QPA_PLATFORM=nonsense"}, .program = bin + "/palvoran"});
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "palvoran: cannot start the windows: '" + windowsDir +
                             "/palvoran-windows': No such file or directory\n");
    ASSERT_TRUE(
        QFile::copy(PALVORAN_WINDOWS_BINARY, QString::fromStdString(windowsDir + "/palvoran-windows")));
    const RawOutcome installed =
        RunBytes({}, {.env = {"QT_QPA_PLATFORM=nonsense"}, .program = bin + "/palvoran"});
    EXPECT_EQ(installed.status, 1);
    EXPECT_EQ(installed.err, noDisplay);
}

TEST_F(RenderTest, TheWindowsAreNeverTakenFromTheWorkingDirectoryOrArgv0)
{
    // Through /proc/self/exe (here a link made for the test), else only the
    // installed program, by its absolute name.
    const std::string link = BytePath("exe");
    // The target needn't exist. Only the text of the link is read to find the directory, so a
    // made-up location will do.
    ASSERT_EQ(symlink("/opt/x/bin/palvoran", link.c_str()), 0);
    // Starts at a value that is neither success nor an errno, so the check for 0 below shows that
    // the call has set it.
    int error = -1;
    EXPECT_EQ(
        WindowsProgramPlaces(link.c_str(), error),
        (std::vector<std::string>{"/opt/x/bin/palvoran-windows",
                                  std::string("/opt/x/bin/") + PALVORAN_WINDOWS_DIR + "/palvoran-windows"}));
    EXPECT_EQ(error, 0);
    // The installed place, then the Debian package's when the tree was
    // built for another prefix.
    std::vector<std::string> installed{PALVORAN_WINDOWS_INSTALLED};
    // When both settings name the same place it is expected once, not twice.
    if (std::string(PALVORAN_WINDOWS_PACKAGED) != PALVORAN_WINDOWS_INSTALLED)
        installed.push_back(PALVORAN_WINDOWS_PACKAGED);
    EXPECT_EQ(WindowsProgramPlaces(BytePath("missing").c_str(), error), installed);
    EXPECT_EQ(error, ENOENT);
    // A relative place would be resolved against the working directory, which is what this test
    // rules out.
    for (const std::string& place : installed)
        EXPECT_TRUE(place.starts_with('/')) << place;
    EXPECT_TRUE(std::string(PALVORAN_WINDOWS_PACKAGED).starts_with("/usr/")) << PALVORAN_WINDOWS_PACKAGED;

    // The real program without /proc, with a planted windows' program in the
    // working directory and beside the name it is started under.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' run time gives up without /proc; the plain build runs this";
#endif
    // A windows' program at an installed place would really be started by the runs below and would
    // not give the expected error.
    for (const std::string& place : installed)
        if (access(place.c_str(), F_OK) == 0)
            GTEST_SKIP() << "the program is installed here; it would be started";
    const std::string planted = BytePath("palvoran-windows");
    // If this script is ever started it leaves a file behind, which the last check of the loop
    // looks for.
    Put(planted, "#!/bin/sh\ntouch '" + BytePath("planted-ran") + "'\n");
    ASSERT_EQ(chmod(planted.c_str(), 0755), 0);
    // An empty file system mounted over /proc hides /proc/self/exe. The private mount namespace
    // made by unshare keeps this from the rest of the system.
    const std::string mountNoProc = "mount -t tmpfs none /proc && ";
    // The first start has the planted program in its working directory. The second uses exec -a to
    // give an argv[0] in the temporary directory, so that the planted program lies beside the
    // claimed name.
    for (const std::string& start :
         {std::string("cd '") + Bytes() + "' && exec '" + PALVORAN_BINARY + "'",
          std::string("exec -a '") + BytePath("palvoran") + "' '" + PALVORAN_BINARY + "'"}) {
        SCOPED_TRACE(start);
        const RawOutcome run = RunBytes({"-m", "--propagation", "private", "bash", "-c", mountNoProc + start},
                                        {.program = "/usr/bin/unshare"});
        // Making a mount namespace needs rights that many machines don't grant. The failure then
        // comes from the tools, not from the program, and the test is skipped.
        if (run.err.starts_with("unshare:") || run.err.starts_with("mount:"))
            GTEST_SKIP() << "no mount namespace may be made here: " << run.err;
        EXPECT_EQ(run.status, 1);
        // The last place tried is named.
        EXPECT_EQ(run.err, "palvoran: cannot start the windows: '" + installed.back() +
                               "': No such file or directory (the program's own location is unknown: "
                               "/proc/self/exe: No such file or directory)\n");
        EXPECT_FALSE(Names(Bytes()).contains("planted-ran"));
    }
}
