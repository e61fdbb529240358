// The ways a picture leaves the program for slides and handouts, through the
// real program: enlarged raster pictures, vector pictures, and the
// turntable, each made of what --render draws.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "file_helpers.h"
#include "run_program.h"

namespace {

// Runs the real program with command-line arguments and checks its exit status, its error text and
// the files it leaves. Rendered supplies the reference: it has the program write a PPM picture for
// the same inputs, and raster pictures and turntable frames are compared with it pixel by pixel.
// Vector files are checked by their first bytes and by counting paths. Each test works in a
// temporary folder of its own, whose listing also shows whether anything was left behind.
class TeachingExports : public testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    // What --render draws for `args`, as a picture.
    QImage Rendered(const QStringList& args)
    {
        // Each call overwrites the same file; pictures returned earlier stay valid because QImage
        // has loaded their pixels into memory.
        const QString path = dir.filePath("reference.ppm");
        const Outcome run = Palvoran(QStringList{"--render", path} + args);
        EXPECT_EQ(run.status, 0) << run.err;
        return QImage(path).convertToFormat(QImage::Format_RGB888);
    }
    QTemporaryDir dir;
};

TEST_F(TeachingExports, AnEnlargedPictureIsEachPixelAsABlock)
{
    const QImage picture = Rendered({"--alfa", "35"});
    ASSERT_EQ(picture.size(), QSize(500, 505));
    // A factor of 1 has to give the plain picture itself, and 8 gives 4000 x 4040 pixels.
    for (const int n : {1, 3, 8}) {
        for (const char* name : {"big.png", "big.ppm", "big.bmp"}) {
            const Outcome run =
                Palvoran({"--render", Path(name), "--alfa", "35", "--scale", QString::number(n)});
            ASSERT_EQ(run.status, 0) << run.err;
            const QImage big = QImage(Path(name)).convertToFormat(QImage::Format_RGB888);
            ASSERT_EQ(big.size(), QSize(500 * n, 505 * n)) << name;
            // Differences are counted and checked once, since a check for each pixel could print
            // millions of failures. The integer division maps a block to its source: enlarged 3
            // times, columns 0 to 2 all come from column 0.
            int differ = 0;
            for (int y = 0; y < big.height(); ++y)
                for (int x = 0; x < big.width(); ++x)
                    differ += big.pixel(x, y) != picture.pixel(x / n, y / n);
            EXPECT_EQ(differ, 0) << name << " enlarged " << n << " times";
        }
    }
}

TEST_F(TeachingExports, VectorPicturesAreWrittenOnlyForAPictureWithoutError)
{
    // The upper-case name checks that the suffix is matched without regard to case.
    for (const char* name : {"slide.svg", "slide.pdf", "SLIDE.SVG"}) {
        const Outcome run = Palvoran({"--render", Path(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray head = file.read(5);
        EXPECT_TRUE(head == "<?xml" || head == "%PDF-") << name;
    }
    // An error draws no file, with the message and status of --render.
    for (const char* name : {"error.svg", "error.pdf"}) {
        const Outcome run = Palvoran({"--render", Path(name), "--alfa", "0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Floating point division by zero.\n");
        // The error cases use names of their own, so a file written by the loop above cannot be
        // mistaken for one written here.
        EXPECT_FALSE(QFile::exists(Path(name))) << name;
    }
}

TEST_F(TeachingExports, AxesAreDrawnOverThePictureOnlyWhenAskedFor)
{
    const QImage plain = Rendered({"--alfa", "35"});
    const QImage withAxes = Rendered({"--alfa", "35", "--axes"});
    ASSERT_EQ(withAxes.size(), plain.size());
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != withAxes.pixel(x, y)) {
                ++changed;
                // A pixel may change only to the figure's blue or to the white of its halo;
                // another colour would mean that the drawing itself had changed.
                EXPECT_TRUE(withAxes.pixel(x, y) == qRgb(0, 0, 255) ||
                            withAxes.pixel(x, y) == qRgb(255, 255, 255));
            }
    EXPECT_GT(changed, 500);
}

TEST_F(TeachingExports, VectorPicturesTakeTheAxesFigureAsPaths)
{
    const auto svg = [this](const QStringList& extra) {
        const QString path = dir.filePath("slide.svg");
        const Outcome run = Palvoran(QStringList{"--render", path, "--alfa", "35"} + extra);
        EXPECT_EQ(run.status, 0) << run.err;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    };
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        // The search resumes one character after the last match, so overlapping matches would
        // count too; the strings looked for here cannot overlap themselves.
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // Both runs write slide.svg, so the first text has to be read into memory before the second
    // run replaces it.
    const std::string plain = svg({});
    const std::string withAxes = svg({"--axes"});
    // The drawing's paths, then the strokes, the halos and the glyphs.
    EXPECT_EQ(count(withAxes, "<path"), count(plain, "<path") + 3);
    EXPECT_EQ(count(plain, "stroke=\"#0000ff\""), 0u);
    EXPECT_EQ(count(withAxes, "stroke=\"#0000ff\""), 2u);
}

// Lets unique_ptr close the file when an assertion leaves the test early; the null argument drops
// the error code of the close.
struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

TEST_F(TeachingExports, TurntableFramesAreTheRenderedPicturesAndAnErrorFrameIsLeftOut)
{
    struct Case {
        QStringList range;      // --from, --to, --step
        std::vector<int> shown; // the angles of the frames written
        std::string err;
    };
    // The end angle is included when a step lands on it: 7, 1, -5 with step -6. From 1 by 21 the
    // last frame is 211, since 232 would pass 231. A frame left out does not make the run fail.
    const Case cases[] = {
        // At 90 the axonometry fails: that frame is named and left out.
        {{"80", "100", "10"},
         {80, 100},
         "palvoran: the frame at 90 degrees is left out: Invalid floating point operation.\n"},
        {{"7", "-5", "-6"}, {7, 1, -5}, ""},
        {{"300", "300", "1"}, {300}, ""},
        // Enough frames for the file to be written in several pieces.
        {{"1", "231", "21"}, {1, 22, 43, 64, 85, 106, 127, 148, 169, 190, 211}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.join(' ').toStdString());
        // The same inputs go to the turntable and to each reference picture; only the angle alfa
        // differs from frame to frame.
        const QStringList inputs{"--beta", "30", "--x1", "-1.5"};
        const Outcome run = Palvoran(QStringList{"--turntable", Path("turn.gif"), "--from", c.range[0],
                                                 "--to", c.range[1], "--step", c.range[2], "--delay", "250"} +
                                     inputs);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);

        int error = 0;
        std::unique_ptr<GifFileType, CloseGif> gif(
            DGifOpenFileName(QFile::encodeName(Path("turn.gif")).constData(), &error));
        ASSERT_TRUE(gif) << GifErrorString(error);
        ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK);
        // Has to stop the test on a mismatch, because the loop below indexes the expected angles
        // by frame number.
        ASSERT_EQ(gif->ImageCount, static_cast<int>(c.shown.size()));
        for (int f = 0; f < gif->ImageCount; ++f) {
            const int angle = c.shown[static_cast<std::size_t>(f)];
            const QImage expected = Rendered(QStringList{"--alfa", QString::number(angle)} + inputs);
            const SavedImage& frame = gif->SavedImages[f];
            ASSERT_EQ(frame.ImageDesc.Width, 500);
            ASSERT_EQ(frame.ImageDesc.Height, 505);
            // A frame's own colour table takes precedence over the one for the whole file, as the
            // GIF format has it.
            const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
            int differ = 0;
            for (int y = 0; y < 505; ++y)
                for (int x = 0; x < 500; ++x) {
                    // The raster is row by row without padding, so this index depends on the 500 x
                    // 505 size asserted above.
                    const GifColorType colour = map->Colors[frame.RasterBits[y * 500 + x]];
                    differ += qRgb(colour.Red, colour.Green, colour.Blue) != expected.pixel(x, y);
                }
            EXPECT_EQ(differ, 0) << "the frame at " << angle;
            GraphicsControlBlock control;
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), f, &control), GIF_OK);
            // GIF counts delays in hundredths of a second, so the 250 milliseconds asked for are
            // stored as 25.
            EXPECT_EQ(control.DelayTime, 25);
        }
    }

    // No frame: status 1 and no file.
    const Outcome none = Palvoran({"--turntable", Path("none.gif"), "--from", "90", "--to", "90"});
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(QFile::exists(Path("none.gif")));
    EXPECT_EQ(none.err, "palvoran: the frame at 90 degrees is left out: Invalid floating point operation.\n"
                        "palvoran: no frame of the turntable could be drawn; '" +
                            QFile::encodeName(Path("none.gif")).toStdString() + "' is not written\n");
    // The whole listing is compared, so a leftover temporary file would fail this as well as a
    // none.gif.
    EXPECT_EQ(Names(QFile::encodeName(dir.path()).toStdString()),
              (std::set<std::string>{"reference.ppm", "turn.gif"}));
}

// A target the file cannot be written to is refused before any frame is
// drawn (the frame at 90 would otherwise be named first), with the one line
// the write would give, and nothing is left behind.
TEST_F(TeachingExports, TurntableRefusesATargetItCannotWriteBeforeDrawing)
{
    // Paths are built in the file system's encoding, as the program's message is compared byte for
    // byte.
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    Put(base + "/plain", "plain");
    ASSERT_EQ(mkdir((base + "/folder.gif").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((base + "/locked").c_str(), 0555), 0);
    Put(base + "/kept.gif", "kept");
    ASSERT_EQ(chmod((base + "/kept.gif").c_str(), 0444), 0);
    // Taken after all the obstacles are in place, so any later difference in the listing comes
    // from the program.
    const std::set<std::string> before = Names(base);

    struct Case {
        const char* name;
        const char* cause;
        bool asSuperuser; // whether the superuser meets the fault too
    };
    // For kept.gif the folder is writable and only the file is read-only, so the refusal has to
    // come from the file's own mode. Permission bits do not bind the superuser, hence the flag.
    const Case cases[] = {
        {"missing/turn.gif", "No such file or directory", true},
        {"folder.gif", "Is a directory", true},
        {"plain/turn.gif", "Not a directory", true},
        {"locked/turn.gif", "Permission denied", false},
        {"kept.gif", "Permission denied", false},
    };
    for (const Case& c : cases) {
        if (geteuid() == 0 && !c.asSuperuser)
            continue; // the superuser may write anywhere
        const std::string path = base + "/" + c.name;
        SCOPED_TRACE(path);
        // The range includes 90, whose frame fails; a check made only after drawing would put that
        // message before the expected line.
        const Outcome run = Palvoran(
            {"--turntable", QFile::decodeName(path.c_str()), "--from", "80", "--to", "100", "--step", "10"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "palvoran: cannot write '" + path + "': " + c.cause + "\n");
        EXPECT_EQ(Names(base), before);
        EXPECT_EQ(Slurp(base + "/kept.gif"), "kept");
    }
}

} // namespace
