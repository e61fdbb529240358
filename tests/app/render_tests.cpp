// Headless rendering through the real program, compared with the picture the
// windows draw, and the rules for the file it writes.
#include "app_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/picture_file.h"

namespace {

struct Outcome {
    int status;
    std::string err;
};

Outcome Palvoran(const QStringList& args)
{
    QProcess p;
    p.start(PALVORAN_BINARY, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            p.readAllStandardError().toStdString()};
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RenderTest : public AppTest {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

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
        const char* message;
    };
    const Case cases[] = {
        {{"--x1", "1", "--x2", "1"}, "Floating point division by zero.\n"},
        {{"--alfa", "0"}, "Floating point division by zero.\n"},
        {{"--y1", "1e400"}, "Floating point overflow.\n"},
        {{"--x1", "0.3", "--x2", "0.3000002", "--y1", "0"}, "Invalid floating point operation.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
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
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(path.toStdString()), std::string::npos) << run.err;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RenderTest, UsageHelpAndVersion)
{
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
    old.write(QByteArray(2'000'000, 'x'));
    old.close();
    EXPECT_EQ(SavePicture(Draw3D->Image->Picture().Bitmap(), path.toStdString()), "");
    const QByteArray bytes = Contents(path);
    EXPECT_EQ(bytes.size(), 15 + 500 * 505 * 3);
    EXPECT_TRUE(bytes.startsWith("P6\n500 505\n255\n"));
    EXPECT_TRUE(QImage(path).convertToFormat(QImage::Format_RGB888) == Picture());
    // A failure leaves the file as it was.
    EXPECT_NE(SavePicture(Draw3D->Image->Picture().Bitmap(), Path("picture.tiff").toStdString()), "");
    EXPECT_EQ(Contents(path), bytes);
}

} // namespace
