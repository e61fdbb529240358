// The ways a picture leaves the program for slides and handouts, through the
// real program: enlarged raster pictures, vector pictures, and the
// turntable, each made of what --render draws.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "run_program.h"

namespace {

// Works only through the program itself and takes its own --render output as the reference, so
// these tests need no windows.
class TeachingExports : public testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    // What --render draws for `args`, as a picture.
    QImage Rendered(const QStringList& args)
    {
        // Every call overwrites this one file. Earlier results stay valid because the picture is
        // loaded into memory before the function returns.
        const QString path = dir.filePath("reference.ppm");
        const Outcome run = Palvoran(QStringList{"--render", path} + args);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_EQ(run.status, 0) << run.err;
        return QImage(path).convertToFormat(QImage::Format_RGB888);
    }
    QTemporaryDir dir;
};

TEST_F(TeachingExports, AnEnlargedPictureIsEachPixelAsABlock)
{
    const QImage picture = Rendered({"--alfa", "35"});
    ASSERT_EQ(picture.size(), QSize(500, 505));
    for (const int n : {1, 3, 8}) {
        for (const char* name : {"big.png", "big.ppm", "big.bmp"}) {
            const Outcome run =
                Palvoran({"--render", Path(name), "--alfa", "35", "--scale", QString::number(n)});
            ASSERT_EQ(run.status, 0) << run.err;
            const QImage big = QImage(Path(name)).convertToFormat(QImage::Format_RGB888);
            ASSERT_EQ(big.size(), QSize(500 * n, 505 * n)) << name;
            // Integer division maps each block back to its source: enlarged 3 times, columns 0 to
            // 2 come from column 0 and column 1499 from 499. Differences are counted because a
            // check per pixel could print up to 16 million failures at a factor of 8.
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
    for (const char* name : {"slide.svg", "slide.pdf", "SLIDE.SVG"}) {
        const Outcome run = Palvoran({"--render", Path(name)});
        ASSERT_EQ(run.status, 0) << run.err;
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Five bytes are enough to recognise the start of an XML or a PDF file.
        const QByteArray head = file.read(5);
        EXPECT_TRUE(head == "<?xml" || head == "%PDF-") << name;
    }
    // An error draws no file, with the message and status of --render.
    for (const char* name : {"error.svg", "error.pdf"}) {
        const Outcome run = Palvoran({"--render", Path(name), "--alfa", "0"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Floating point division by zero.\n");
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
                EXPECT_TRUE(withAxes.pixel(x, y) == qRgb(0, 0, 255) ||
                            withAxes.pixel(x, y) == qRgb(255, 255, 255));
            }
    // The colour check runs only for pixels that differ, so without this line two equal pictures
    // would pass.
    EXPECT_GT(changed, 500);
}

// Lets unique_ptr close the file on every way out of the test, including the early return of a
// failed ASSERT.
struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

TEST_F(TeachingExports, TurntableFramesAreTheRenderedPicturesAndAnErrorFrameIsLeftOut)
{
    // The angles are 80, 90 and 100. The one that fails costs a line on standard error but not the
    // run, which still ends with status 0 and two frames.
    const Outcome run = Palvoran({"--turntable", Path("turn.gif"), "--from", "80", "--to", "100", "--step",
                                  "10", "--beta", "30", "--x1", "-1.5", "--delay", "250"});
    ASSERT_EQ(run.status, 0) << run.err;
    // At 90 the axonometry fails: that frame is named and left out.
    EXPECT_EQ(run.err, "palvoran: the frame at 90 degrees is left out: Invalid floating point operation.\n");

    int error = 0;
    std::unique_ptr<GifFileType, CloseGif> gif(
        DGifOpenFileName(QFile::encodeName(Path("turn.gif")).constData(), &error));
    ASSERT_TRUE(gif) << GifErrorString(error);
    // Opening reads only the start of the file; the frames, their count and their extensions are
    // filled in by this call, so it has to come before they are used.
    ASSERT_EQ(DGifSlurp(gif.get()), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 2);
    const int angles[] = {80, 100};
    for (int f = 0; f < 2; ++f) {
        // The fixed options must match those of the turntable run above, with only the angle
        // changing, or the frames cannot agree.
        const QImage expected =
            Rendered({"--alfa", QString::number(angles[f]), "--beta", "30", "--x1", "-1.5"});
        const SavedImage& frame = gif->SavedImages[f];
        ASSERT_EQ(frame.ImageDesc.Width, 500);
        ASSERT_EQ(frame.ImageDesc.Height, 505);
        // A frame's own colour table takes precedence over the one shared by the whole file.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        int differ = 0;
        for (int y = 0; y < 505; ++y)
            for (int x = 0; x < 500; ++x) {
                // RasterBits holds one table index per pixel, row after row: the pixel at x 3, y 2
                // is entry 2 * 500 + 3 = 1003.
                const GifColorType c = map->Colors[frame.RasterBits[y * 500 + x]];
                differ += qRgb(c.Red, c.Green, c.Blue) != expected.pixel(x, y);
            }
        EXPECT_EQ(differ, 0) << "the frame at " << angles[f];
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), f, &control), GIF_OK);
        // GIF counts delays in hundredths of a second, so 250 milliseconds become 25.
        EXPECT_EQ(control.DelayTime, 25);
    }

    // No frame: status 1 and no file.
    const Outcome none = Palvoran({"--turntable", Path("none.gif"), "--from", "90", "--to", "90"});
    EXPECT_EQ(none.status, 1);
    EXPECT_FALSE(QFile::exists(Path("none.gif")));
    EXPECT_NE(none.err.find("no frame of the turntable could be drawn"), std::string::npos) << none.err;
}

} // namespace
