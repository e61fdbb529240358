// Saving from the view window: the dialog completes the name before it asks
// about an existing file, and the format follows the name and the filter.
#include "app_fixture.h"
#include "file_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <deque>
#include <functional>

#include "windows/viewer_actions.h"

namespace {

// Acts in the modal windows as a user would, one step at a time, each when
// the window it expects is up; the dialog's own event loop runs it.
class ModalScript {
public:
    using Step = std::function<bool(QWidget* modal)>; // true when it acted

    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(10);
    }
    bool Finished() const { return steps_.empty(); }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!steps_.empty() && modal && steps_.front()(modal)) {
            steps_.pop_front();
            return;
        }
        // A step that never finds its window: close what is open, so that
        // the test fails instead of hanging.
        if (++polls_ > 1000 && modal) {
            ADD_FAILURE() << "a step of the script did not come";
            modal->close();
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    int polls_ = 0;
};

// Each action is posted, so that a window it opens runs its own loop outside
// the script's timer.
void Later(QWidget* context, std::function<void()> action)
{
    QTimer::singleShot(0, context, std::move(action));
}

ModalScript::Step InDialog(const QString& dir, const QString& name, const QString& filter = {}, int scale = 1)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        dialog->setDirectory(dir);
        if (scale != 1) {
            auto* spin = dialog->findChild<QSpinBox*>("scale");
            EXPECT_TRUE(spin);
            if (spin)
                spin->setValue(scale);
        }
        if (!filter.isEmpty()) {
            // Through the filter box, as a user chooses it.
            auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
            EXPECT_TRUE(combo);
            if (combo) {
                combo->setFocus();
                while (combo->currentText() != filter && combo->currentIndex() + 1 < combo->count())
                    QTest::keyClick(combo, Qt::Key_Down);
                EXPECT_EQ(dialog->selectedNameFilter(), filter);
            }
        }
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        EXPECT_TRUE(edit);
        if (!edit)
            return false;
        edit->setText(name);
        Later(edit, [edit] { QTest::keyClick(edit, Qt::Key_Return); });
        return true;
    };
}

ModalScript::Step Answer(QMessageBox::StandardButton button, QString* text)
{
    return [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        *text = box->text();
        Later(box, [box, button] { box->button(button)->click(); });
        return true;
    };
}

ModalScript::Step Cancel()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        Later(dialog, [dialog] { dialog->reject(); });
        return true;
    };
}

// Notes the folder the dialog opened in and checks, once the folder's
// files are listed, that the detail view shows its size, type and date
// columns whole and nothing past its right edge; then cancels.
ModalScript::Step LookAndCancel(QString* folder)
{
    return [=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        auto* details = dialog->findChild<QTreeView*>("treeView");
        EXPECT_TRUE(details);
        if (details && details->model()->rowCount(details->rootIndex()) == 0)
            return false; // still listing
        *folder = dialog->directory().absolutePath();
        if (details) {
            // The header fits its sections in a later turn of the loop.
            QTest::qWait(50);
            QHeaderView* header = details->header();
            const QModelIndex root = details->rootIndex();
            int total = 0;
            for (int column = 0; column < header->count(); ++column) {
                total += header->sectionSize(column);
                if (column == 0)
                    continue;
                int widest = header->sectionSizeHint(column);
                for (int row = 0; row < details->model()->rowCount(root); ++row)
                    widest = std::max(
                        widest,
                        details->sizeHintForIndex(details->model()->index(row, column, root)).width());
                EXPECT_GE(header->sectionSize(column), widest) << "column " << column;
            }
            EXPECT_LE(total, details->viewport()->width());
        }
        Later(dialog, [dialog] { dialog->reject(); });
        return true;
    };
}

class SavePictureAsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Qt's dialog keeps its folders and column widths in the user's
        // settings and starts from them: each test starts afresh instead,
        // and leaves the user's alone.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
        QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton);
    }
    void Save(std::deque<ModalScript::Step> steps)
    {
        ModalScript script(std::move(steps));
        actions->SavePictureAs();
        EXPECT_TRUE(script.Finished());
    }
    std::string Path(const char* name) const { return QFile::encodeName(dir.filePath(name)).toStdString(); }

    QTemporaryDir settings;
    QTemporaryDir dir;
};

TEST_F(SavePictureAsTest, ANameWithoutSuffixAsksBeforeReplacingTheFileItMeans)
{
    Put(Path("noconf.png"), "old");
    QString question;
    Save({InDialog(dir.path(), "noconf"), Answer(QMessageBox::No, &question), Cancel()});
    EXPECT_TRUE(question.contains("noconf.png already exists")) << question.toStdString();
    EXPECT_TRUE(Slurp(Path("noconf.png")) == "old");

    question.clear();
    Save({InDialog(dir.path(), "noconf"), Answer(QMessageBox::Yes, &question)});
    EXPECT_TRUE(question.contains("noconf.png already exists")) << question.toStdString();
    EXPECT_TRUE(Decoded(Slurp(Path("noconf.png"))) == Picture());
    EXPECT_EQ(Names(dir.path().toStdString()), std::set<std::string>{"noconf.png"});
    EXPECT_TRUE(errors.empty());
}

// A name typed into the dialog with a filter chosen, the file it gives and
// how that file begins.
struct SavedAs {
    const char* typed;
    const char* filter;
    const char* file;
    const char* magic;
};

TEST_F(SavePictureAsTest, TheFilterDecidesTheFormatUnlessASuffixIsTyped)
{
    const SavedAs cases[] = {
        {"picx", "BMP picture (*.bmp)", "picx.bmp", "BM"},
        {"picy", "PPM picture (*.ppm)", "picy.ppm", "P6\n"},
        {"picz", "PNG picture (*.png)", "picz.png", "\x89PNG"},
        {"typed.ppm", "BMP picture (*.bmp)", "typed.ppm", "P6\n"},
        {"typed.bmp", "PNG picture (*.png)", "typed.bmp", "BM"},
    };
    std::set<std::string> expected;
    for (const SavedAs& c : cases) {
        SCOPED_TRACE(c.typed);
        Save({InDialog(dir.path(), c.typed, c.filter)});
        expected.insert(c.file);
        EXPECT_EQ(Names(dir.path().toStdString()), expected);
        const std::string bytes = Slurp(Path(c.file));
        EXPECT_TRUE(bytes.starts_with(c.magic));
        EXPECT_TRUE(Decoded(bytes) == Picture());
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(SavePictureAsTest, AnEnlargedPictureIsEachPixelAsABlock)
{
    const QImage picture = Picture();
    Save({InDialog(dir.path(), "big", "PNG picture (*.png)", 3)});
    const QImage big = Decoded(Slurp(Path("big.png")));
    ASSERT_EQ(big.size(), QSize(1500, 1515));
    int differ = 0;
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            differ += big.pixel(x, y) != picture.pixel(x / 3, y / 3);
    EXPECT_EQ(differ, 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SavePictureAsTest, VectorFormatsWriteTheDrawingsPaths)
{
    const SavedAs cases[] = {
        {"vec", "SVG vector picture (*.svg)", "vec.svg", "<?xml"},
        {"vec", "PDF vector picture (*.pdf)", "vec.pdf", "%PDF-"},
        {"typed.svg", "PNG picture (*.png)", "typed.svg", "<?xml"},
    };
    for (const SavedAs& c : cases) {
        SCOPED_TRACE(c.typed);
        Save({InDialog(dir.path(), c.typed, c.filter)});
        const std::string bytes = Slurp(Path(c.file));
        EXPECT_TRUE(bytes.starts_with(c.magic));
        // The mesh colour's paths are there.
        EXPECT_TRUE(bytes.find("#c80000") != std::string::npos ||
                    bytes.find("0.7843 0.0000 0.0000 RG") != std::string::npos);
    }
    EXPECT_TRUE(errors.empty());

    // Fields changed since the drawing: no vector picture claims to be it.
    Control_Panel->EditX1->SetText("-2");
    Control_Panel->SetY2(Control_Panel->EditX1);
    Save({InDialog(dir.path(), "stale.svg", "SVG vector picture (*.svg)")});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("stale.svg"))));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("the picture shown is not the whole drawing of the inputs"),
              std::string::npos);
}

TEST_F(SavePictureAsTest, TheDialogOpensInTheFolderLastSavedIntoWithItsColumnsWhole)
{
    QString opened;
    Save({LookAndCancel(&opened)});
    EXPECT_EQ(opened, QDir::current().absolutePath());
    Save({InDialog(dir.path(), "first.png")});
    Save({LookAndCancel(&opened)});
    EXPECT_EQ(opened, QDir(dir.path()).absolutePath());
    // A folder only looked into is not one saved into.
    QTemporaryDir other;
    Put(QFile::encodeName(QDir(other.path()).filePath("other.png")).toStdString(), "x");
    Save({[&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        dialog->setDirectory(other.path());
        Later(dialog, [dialog] { dialog->reject(); });
        return true;
    }});
    Save({LookAndCancel(&opened)});
    EXPECT_EQ(opened, QDir(dir.path()).absolutePath());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SavePictureAsTest, AFailureIsReportedAsTheSystemGivesIt)
{
    const std::string device = FullDevice(dir.path().toStdString());
    if (device.empty())
        GTEST_SKIP() << "no device node may be made here";
    ASSERT_EQ(symlink(device.c_str(), Path("full.png").c_str()), 0);
    QString question;
    Save({InDialog(dir.path(), "full.png"), Answer(QMessageBox::Yes, &question)});
    EXPECT_EQ(errors,
              std::vector<std::string>{"cannot write '" + Path("full.png") + "': No space left on device."});
}

} // namespace
