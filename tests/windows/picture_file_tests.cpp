// Writing picture files: what is written where, what an existing target
// keeps, and that every failure is one true line and leaves nothing new.
#include "app_fixture.h"
#include "file_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <set>
#include <thread>
#include <vector>

#include "core/plotter.h"
#include "pictures/picture_file.h"
#include "pictures/picture_file_probe.h"

namespace {

// Saves pictures into a temporary directory and checks the returned message, empty on success,
// against what is then on disk: names, bytes, modes and owners. The fixture draws a picture and
// keeps the table of system calls, so that tests may put faulty ones in it and TearDown can
// restore it. The faulty calls share one fault and one byte count, which InjectFault sets together
// before a save. The last two tests leave the file system aside and look at pixels kept by each
// raster format and at the table of formats.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    // lstat looks at a link itself, which the S_ISLNK checks depend on. If it fails, the zeroed
    // struct gives mode 0.
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// A fault made where the system cannot be made to fail for real.
struct Fault {
    enum Step { None, Write, Fsync, Close, Rename } at = None;
    int error = 0;
    std::size_t after = 0; // bytes the write lets through first
};
Fault fault;
// Bytes let through since the last InjectFault, summed over all write calls.
std::size_t written = 0;

ssize_t FaultyWrite(int fd, const void* data, size_t size)
{
    if (fault.at == Fault::Write) {
        // With after = 4096, a first write of 10000 bytes is cut to 4096 and succeeds as a short
        // write; the next call fails. With after = 0 the first call fails and nothing is written.
        if (written >= fault.after) {
            errno = fault.error;
            return -1;
        }
        size = std::min(size, fault.after - written);
    }
    const ssize_t n = ::write(fd, data, size);
    if (n > 0)
        written += static_cast<std::size_t>(n);
    return n;
}
int FaultyFsync(int fd)
{
    if (fault.at != Fault::Fsync)
        return ::fsync(fd);
    errno = fault.error;
    return -1;
}
int FaultyClose(int fd)
{
    // The descriptor is closed even when a failure is reported; otherwise each injected fault
    // would leak one.
    const int rc = ::close(fd);
    if (fault.at != Fault::Close)
        return rc;
    errno = fault.error;
    return -1;
}
int FaultyRename(int fromDir, const char* from, int toDir, const char* to)
{
    if (fault.at != Fault::Rename)
        return ::renameat(fromDir, from, toDir, to);
    // Nothing has been renamed at this point, so the target is still the old file, or still
    // absent.
    errno = fault.error;
    return -1;
}

class PictureFileTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base class starts the program, so it must come before the click, which draws the
        // picture that the tests save.
        AppTest::SetUp();
        QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
        saved = PictureFileCallsForTesting();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so no fault reaches the next test.
        PictureFileCallsForTesting() = saved;
        AppTest::TearDown();
    }
    std::string Path(const std::string& name) const
    {
        // The name is appended as raw bytes, which lets a test use one that is not valid text.
        return QFile::encodeName(dir.path()).toStdString() + "/" + name;
    }
    static std::string Save(const std::string& path)
    {
        return SavePicture(Draw3D->Image->Picture().Bitmap(), path);
    }
    static void InjectFault(Fault f)
    {
        fault = f;
        // The count starts again with each fault; left over from an earlier save, it would make
        // the next write fail too early.
        written = 0;
        PictureFileCallsForTesting() = {FaultyWrite, FaultyFsync, FaultyClose, FaultyRename};
    }

    QTemporaryDir dir;
    PictureFileCalls saved{};
};

TEST_F(PictureFileTest, EveryFailureInEveryFormatIsOneTrueLineAndLeavesNothingNew)
{
    struct Case {
        Fault fault;
        const char* cause;
    };
    // The last number of a write fault is the bytes let through first. It must stay below the
    // length of the shortest encoded picture, or the fault never comes and the save succeeds.
    const Case cases[] = {
        {{Fault::Write, ENOSPC, 0}, "No space left on device"},
        {{Fault::Write, ENOSPC, 12'288}, "No space left on device"},
        {{Fault::Write, EFBIG, 4'096}, "File too large"},
        {{Fault::Fsync, EIO}, "Input/output error"},
        {{Fault::Close, EDQUOT}, "Disk quota exceeded"},
        {{Fault::Rename, EXDEV}, "Invalid cross-device link"},
    };
    Put(Path("old.png"), "old");
    Put(Path("old.bmp"), "old");
    Put(Path("old.ppm"), "old");
    // Taken once the old files exist, so equality afterwards rules out both a new target and a
    // leftover temporary file.
    const std::set<std::string> before = Names(dir.path().toStdString());
    for (const char* format : kFormats) {
        for (const Case& c : cases) {
            for (const std::string name : {"old", "new"}) {
                const std::string path = Path(name + "." + format);
                SCOPED_TRACE(path + ": " + c.cause);
                InjectFault(c.fault);
                EXPECT_EQ(Save(path), "cannot write '" + path + "': " + c.cause);
                EXPECT_EQ(Names(dir.path().toStdString()), before);
                if (name == "old") {
                    EXPECT_TRUE(Slurp(path) == "old");
                }
            }
        }
    }
}

TEST_F(PictureFileTest, ShortAndInterruptedWritesStillWriteEveryByte)
{
    // Static, so that the lambda below can count without capturing anything.
    static int calls = 0;
    PictureFileCallsForTesting().write = [](int fd, const void* data, size_t size) -> ssize_t {
        // Each third call is interrupted before it writes a byte, and the others take 777 bytes at
        // most. The writer must carry on from the bytes really taken, neither skipping nor
        // repeating any.
        if (++calls % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, std::min<size_t>(size, 777));
    };
    for (const char* format : kFormats) {
        const std::string path = Path(std::string("short.") + format);
        ASSERT_EQ(Save(path), "") << format;
        EXPECT_TRUE(Decoded(Slurp(path)) == Picture()) << format;
    }
    // More than three calls mean that at least one interruption took place.
    EXPECT_GT(calls, 3);
}

// A file made while it is written: the new file is there before its maker
// runs, and a refusal, an exception or a failed write leaves nothing new.
TEST_F(PictureFileTest, AFileMadeWhileWrittenIsOpenedFirstAndLeavesNothingWhenItFails)
{
    Put(Path("old.gif"), "old");
    const std::set<std::string> before = Names(dir.path().toStdString());
    for (const std::string name : {"old.gif", "new.gif"}) {
        const std::string path = Path(name);
        SCOPED_TRACE(path);

        // The maker's own message comes back unchanged, and the file is dropped although its write
        // succeeded.
        const std::string refused = SaveStreamed(path, [&](FileSink& sink) {
            // One hidden new file beside the target.
            const std::set<std::string> during = Names(dir.path().toStdString());
            // This holds for old.gif too: the old file stays in place while the new one is being
            // made.
            EXPECT_EQ(during.size(), before.size() + 1);
            for (const std::string& n : during)
                EXPECT_TRUE(before.count(n) == 1 || n.starts_with(".")) << n;
            EXPECT_TRUE(sink.Write("part", 4));
            return std::string("nothing to write");
        });
        EXPECT_EQ(refused, "nothing to write");
        EXPECT_EQ(Names(dir.path().toStdString()), before);

        struct Thrown {};
        // The exception has to reach the caller with its type kept, and the new file must be gone
        // by then.
        EXPECT_THROW(SaveStreamed(path,
                                  [](FileSink& sink) -> std::string {
                                      sink.Write("part", 4);
                                      throw Thrown();
                                  }),
                     Thrown);
        EXPECT_EQ(Names(dir.path().toStdString()), before);

        // With 6 bytes allowed and pieces of 4, the first piece fits, the second fails after 2
        // bytes, and the third is refused as well. The maker still returns an empty string, so the
        // error must come from the sink.
        InjectFault({Fault::Write, ENOSPC, 6});
        std::vector<bool> taken;
        const std::string full = SaveStreamed(path, [&taken](FileSink& sink) {
            for (const char* piece : {"abcd", "efgh", "ijkl"})
                taken.push_back(sink.Write(piece, 4));
            return std::string();
        });
        // Put back here already, because the last save of the round has to succeed.
        PictureFileCallsForTesting() = saved;
        EXPECT_EQ(full, "cannot write '" + path + "': No space left on device");
        EXPECT_EQ(taken, (std::vector<bool>{true, false, false}));
        EXPECT_EQ(Names(dir.path().toStdString()), before);
        EXPECT_TRUE(Slurp(Path("old.gif")) == "old");

        ASSERT_EQ(SaveStreamed(path,
                               [](FileSink& sink) {
                                   for (const char* piece : {"ab", "cd", "ef"})
                                       sink.Write(piece, 2);
                                   return std::string();
                               }),
                  "");
        EXPECT_TRUE(Slurp(path) == "abcdef");
        // Undoes the successful save, so that the next round starts with the names in before and
        // the old content. In the first round there is no new.gif, and unlink just fails.
        Put(Path("old.gif"), "old");
        unlink(Path("new.gif").c_str());
    }
}

TEST_F(PictureFileTest, ReplacingKeepsThePermissionBitsWithoutSetuid)
{
    // The umask belongs to the whole process: a known one is set for the 0644 expected below, and
    // the former one is put back at the end.
    const mode_t mask = umask(022);
    struct Case {
        mode_t before;
        mode_t after;
    };
    for (const Case c : {Case{0600, 0600}, Case{0640, 0640}, Case{0755, 0755}, Case{06755, 0755}}) {
        const std::string path = Path("moded.png");
        Put(path, "old");
        ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        EXPECT_EQ(Save(path), "");
        // 07777 cuts off the file type but keeps the setuid and setgid bits, so 06755 must really
        // have come down to 0755.
        EXPECT_EQ(ModeOf(path) & 07777, c.after) << std::oct << c.before;
        EXPECT_TRUE(Decoded(Slurp(path)) == Picture());
    }
    // A new file gets what the umask leaves of 0666.
    EXPECT_EQ(Save(Path("fresh.png")), "");
    EXPECT_EQ(ModeOf(Path("fresh.png")) & 07777, 0644u);
    umask(mask);
}

TEST_F(PictureFileTest, AReadOnlyFileIsReplacedOnlyWhereItCouldBeWritten)
{
    const std::string path = Path("readonly.png");
    Put(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // A rename needs write permission on the directory, not on the file, so it alone would replace
    // a read-only file. The refusal has to come from the file's own permissions.
    if (geteuid() != 0) {
        EXPECT_EQ(Save(path), "cannot write '" + path + "': Permission denied");
        EXPECT_TRUE(Slurp(path) == "old");
        return;
    }
    // The superuser may write it, so it is replaced, and stays read-only.
    EXPECT_EQ(Save(path), "");
    EXPECT_EQ(ModeOf(path) & 07777, 0444u);
    EXPECT_TRUE(Decoded(Slurp(path)) == Picture());
}

TEST_F(PictureFileTest, ReplacingKeepsTheOwnerWhereTheProcessMay)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser may give a file away";
    const std::string path = Path("owned.bmp");
    Put(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    EXPECT_EQ(Save(path), "");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(Decoded(Slurp(path)) == Picture());
}

TEST_F(PictureFileTest, LinksAreFollowedToTheFileTheyName)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    Put(Path("sub/real.png"), "old");
    // A relative link is resolved from the directory it lies in, not from the working directory.
    ASSERT_EQ(symlink("sub/real.png", Path("link.png").c_str()), 0);
    ASSERT_EQ(symlink("sub/made.ppm", Path("dangling.ppm").c_str()), 0);
    ASSERT_EQ(link(Path("sub/real.png").c_str(), Path("hard.png").c_str()), 0);

    EXPECT_EQ(Save(Path("link.png")), "");
    EXPECT_TRUE(S_ISLNK(ModeOf(Path("link.png"))));
    EXPECT_TRUE(Decoded(Slurp(Path("sub/real.png"))) == Picture());
    // A hard link is another name of the old file, which keeps its content.
    EXPECT_TRUE(Slurp(Path("hard.png")) == "old");

    EXPECT_EQ(Save(Path("dangling.ppm")), "");
    EXPECT_TRUE(S_ISLNK(ModeOf(Path("dangling.ppm"))));
    EXPECT_TRUE(Decoded(Slurp(Path("sub/made.ppm"))) == Picture());
    // The exact set also shows that no temporary file stayed beside the real ones.
    EXPECT_EQ(Names(Path("sub")), (std::set<std::string>{"made.ppm", "real.png"}));
}

TEST_F(PictureFileTest, ADeviceIsWrittenIntoNeverReplaced)
{
    const std::string device = FullDevice(dir.path().toStdString());
    if (device.empty())
        GTEST_SKIP() << "no device node may be made here";
    struct stat before {};
    ASSERT_EQ(stat(device.c_str(), &before), 0);
    for (const char* format : kFormats) {
        const std::string link = Path(std::string("out.") + format);
        // The format comes from the link's name, as the device's own name has no suffix.
        ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        // Writing into /dev/full fails as a full disk does.
        EXPECT_EQ(Save(link), "cannot write '" + link + "': No space left on device");
        struct stat after {};
        ASSERT_EQ(stat(device.c_str(), &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        // The same device number and inode show that the node is the old one and not a new node
        // put in its place.
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    }
}

TEST_F(PictureFileTest, AFifoIsWrittenIntoNeverReplaced)
{
    for (const char* format : kFormats) {
        SCOPED_TRACE(format);
        const std::string fifo = Path(std::string("fifo.") + format);
        const std::string link = Path(std::string("to-fifo.") + format);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
        // The reader, and a writer kept open so that it does not see the end
        // before the picture comes.
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        // A non-blocking open for writing fails while a fifo has no reader, so the reader is
        // opened first.
        const int keeper = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(keeper, 0);
        // Blocking again, so that the thread waits for bytes instead of ending on EAGAIN.
        ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
        std::string received;
        // A fifo holds only a limited amount, so a large picture needs a reader running while Save
        // writes, or Save would wait forever.
        std::thread drain([&] {
            char buffer[65536];
            ssize_t n;
            while ((n = read(reader, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    received.append(buffer, static_cast<std::size_t>(n));
        });
        EXPECT_EQ(Save(link), "");
        // Closing the last writer makes read return 0. Joining first would hang, as the thread
        // would wait for more.
        close(keeper);
        drain.join();
        close(reader);
        EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
        EXPECT_TRUE(Decoded(received) == Picture());
    }
}

TEST_F(PictureFileTest, ANameIsTheBytesItIs)
{
    const std::string name = "\xff\xfe.png";
    // Runs at the end of the test body, before the fixture's directory is removed, which therefore
    // finds itself empty.
    const RemovedAtEnd removed{Path(name)};
    EXPECT_EQ(Save(Path(name)), "");
    EXPECT_EQ(Names(dir.path().toStdString()), std::set<std::string>{name});
    EXPECT_TRUE(Decoded(Slurp(Path(name))) == Picture());
    // In a message the name is quoted, and bytes that are no text are shown
    // as escapes.
    EXPECT_EQ(Save(Path("\xff\n.gif")),
              "cannot write '" + Path("\\xff\\n.gif") +
                  "': unknown picture format (use a .png, .bmp, .ppm, .svg or .pdf file name)");
}

// Every pixel comes back as it was, whatever its colour and wherever it lies:
// sizes whose BMP rows need padding, one row and one column, and the view's
// size, filled with colours that tell the channels and the rows apart.
TEST_F(PictureFileTest, EveryFormatIsLosslessForAnyPixels)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, as the generator needs. The top byte is used
        // because the low bits of such a sequence repeat soon, and the fixed seed gives the same
        // pixels on every run.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    // At 3 bytes a pixel, a row of 3 pixels is 9 bytes and is padded to 12 in a BMP, while 500
    // pixels make 1500 and need no padding.
    for (const auto& [width, height] :
         {std::pair{1, 1}, {2, 3}, {3, 2}, {7, 5}, {1, 9}, {9, 1}, {500, 505}}) {
        core::OwnedPicture picture(width, height);
        core::TBitmap& bitmap = picture.Bitmap();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                core::StorePixel(bitmap.ScanLine(y), static_cast<std::size_t>(x), next(), next(), next());
        for (const char* format : kFormats) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + "." + format);
            const std::string path = Path(std::string("any.") + format);
            ASSERT_EQ(SavePicture(bitmap, path), "");
            const QImage decoded = Decoded(Slurp(path));
            // Checked first, since the loops below may only ask for pixels inside the decoded
            // image.
            ASSERT_EQ(decoded.size(), QSize(width, height));
            int wrong = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Read back from the bitmap, because C++ does not fix the order in which the
                    // three next() arguments were evaluated.
                    const core::TRgb want = core::LoadPixel(bitmap.ScanLine(y), static_cast<std::size_t>(x));
                    const QRgb got = decoded.pixel(x, y);
                    // Counted rather than expected one by one: 500 x 505 would otherwise allow
                    // 252500 failure messages.
                    wrong += qRed(got) != want.red || qGreen(got) != want.green || qBlue(got) != want.blue;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Each format stands in one row; the suffix, the kind and the options all
// follow from it.
TEST(PictureFormats, EveryRowIsFoundByItsSuffixAndNamedInTheRefusal)
{
    for (const PictureFormatRow& row : kPictureFormats) {
        SCOPED_TRACE(row.suffix);
        std::string upper = row.suffix;
        // Holds for suffixes of small letters only; a digit would turn into another character.
        for (char& c : upper)
            c = static_cast<char>(c - 'a' + 'A');
        // The directory has a suffix of its own, which must not decide the format.
        EXPECT_EQ(PictureFormatOf(std::string("dir.png/name.") + row.suffix), row.format);
        EXPECT_EQ(PictureFormatOf("NAME." + upper), row.format);
        // Addresses are compared, so a second row with the same format would fail here.
        EXPECT_EQ(&RowOf(row.format), &row);
        // The encoder belongs to the kind, and an option to a raster.
        EXPECT_EQ(row.rasterEncoder != nullptr, row.kind == PictureKind::Raster);
        EXPECT_EQ(row.vectorEncoder != nullptr, row.kind == PictureKind::Vector);
        EXPECT_EQ(IsRaster(row.format), row.kind == PictureKind::Raster);
        EXPECT_EQ(IsVector(row.format), row.kind == PictureKind::Vector);
        EXPECT_EQ(row.filter != nullptr, row.kind != PictureKind::Animation);
        // The character after the suffix keeps a shorter one from matching inside a longer: in the
        // refusal a comma follows .png, and a space follows .svg and .pdf.
        const bool named = kUnknownFormat.find(std::string(".") + row.suffix + ",") != std::string::npos ||
                           kUnknownFormat.find(std::string(".") + row.suffix + " ") != std::string::npos;
        EXPECT_EQ(named, row.kind != PictureKind::Animation);
    }
    // A dot in the directory part, an empty suffix after the last dot and a name that only starts
    // with a dot all give no format.
    for (const char* name : {"noSuffix", "a.png/b", "picture.jpg", "picture.png.", ".hidden"})
        EXPECT_FALSE(PictureFormatOf(name)) << name;
    EXPECT_EQ(FormatNames(PictureKind::Raster), "PNG, BMP or PPM");
    EXPECT_EQ(FormatNames(PictureKind::Vector), "SVG or PDF");
}

} // namespace
