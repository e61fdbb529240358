// The application object: title, error boundary, form creation, the message
// loop, and how the main window's close and minimise act on the others.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "host_form.h"
#include "runtime/float_error.h"
#include "tests/support/error_texts.h"
#include "toolkit/controls.h"
#include "toolkit/graphics.h"
#include "toolkit/image.h"

namespace {

using tktest::HostForm;
using tktest::ToolkitTest;

TEST(TApplicationTitle, FileNameCutAtFirstFullStopWithOneCapital)
{
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"palvoran", "Palvoran"}, {"/usr/local/bin/palvoran", "Palvoran"}, {"./PALVORAN.EXE", "Palvoran"},
        {"bin/my.tool.v2", "My"}, {"/opt/x/pAlVoRaN_2", "Palvoran_2"},     {"", ""},
        {".hidden", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tk::TApplication::TitleFromPath(c.path), c.title) << c.path;
    // The test program's own title, derived when the application started.
    EXPECT_EQ(tk::Application->Title(), "Toolkit_tests");
}

// ---------------------------------------------------------------------------
// The error boundary

class TApplicationErrorBoundary : public ToolkitTest {};

TEST_F(TApplicationErrorBoundary, HandlerErrorsAreReportedAndTheProgramGoesOn)
{
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    auto* button = new tk::TButton(form);
    tk::SetBounds(button, 10, 10, 60, 24);
    int clicks = 0;
    QObject* sender = nullptr;
    button->OnClick = [&](QObject* s) {
        sender = s;
        ++clicks;
        if (clicks == 1)
            throw rt::EZeroDivide();
        if (clicks == 2)
            throw rt::EOverflow();
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].caption, "Toolkit_tests");
    EXPECT_EQ(reports[0].text, ZeroDivideReport());
    EXPECT_EQ(sender, button);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].caption, "Toolkit_tests");
    EXPECT_EQ(reports[1].text, OverflowReport());

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(TApplicationErrorBoundary, GuardReportsWhatEscapesItsBody)
{
    const struct {
        void (*body)();
        std::string text; // empty: no report
    } cases[] = {
        {[] { throw rt::EInvalidOp(); }, InvalidOpReport()},
        {[] { throw std::runtime_error("Scan line index out of range"); }, "Scan line index out of range."},
        {[] { throw 42; }, "Unknown error."},
        {[] {}, ""},
    };
    for (const auto& c : cases) {
        reports.clear();
        tk::Application->Guard(c.body);
        if (!c.text.empty()) {
            ASSERT_EQ(reports.size(), 1u) << c.text;
            EXPECT_EQ(reports[0].text, c.text);
            EXPECT_EQ(reports[0].caption, tk::Application->Title());
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
    // An unset handler is simply not called.
    tk::Application->Fire(tk::TNotifyEvent(), nullptr);
    EXPECT_EQ(reports.size(), 0u);
}

// An object whose event handling throws outside any Fire or Guard.
class ThrowingObject : public QObject {
public:
    static const QEvent::Type kType;
    bool event(QEvent* e) override
    {
        if (e->type() == kType)
            throw rt::EZeroDivide();
        return QObject::event(e);
    }
};
const QEvent::Type ThrowingObject::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

TEST_F(TApplicationErrorBoundary, AnExceptionEscapingAnEventHandlerStopsAtTheLoop)
{
    ThrowingObject object;
    QEvent sent(ThrowingObject::kType);
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &sent));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, ZeroDivideReport());

    // The same through the queue, dispatched by the loop.
    QCoreApplication::postEvent(&object, new QEvent(ThrowingObject::kType));
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].text, ZeroDivideReport());
}

TEST_F(TApplicationErrorBoundary, DefaultReportIsAModalStopBoxWithOneButton)
{
    tk::Application->SetErrorReporter(nullptr);
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::WindowModality modality = Qt::NonModal;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        modality = box->windowModality();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    // Safety net: should the box never show, the test must not hang.
    QTimer::singleShot(10000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });

    tk::Application->Guard([] { throw rt::EOverflow(); });
    poll.stop();

    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, QString("Toolkit_tests"));
    EXPECT_EQ(text, QString::fromStdString(OverflowReport()));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

TEST_F(TApplicationErrorBoundary, ReportsReuseOneBoxAndGiveTheActivationBack)
{
    tk::Application->SetErrorReporter(nullptr);
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));

    std::vector<QMessageBox*> boxes;
    std::vector<QString> texts;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back(box);
        texts.push_back(box->text());
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer::singleShot(10000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    tk::Application->Guard([] { throw rt::EZeroDivide(); });
    const int windowsAfterFirst = static_cast<int>(QApplication::topLevelWidgets().size());
    for (int k = 0; k < 5; ++k)
        tk::Application->Guard([] { throw rt::EInvalidOp(); });
    poll.stop();

    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(texts[0], QString::fromStdString(ZeroDivideReport()));
    EXPECT_EQ(texts[5], QString::fromStdString(InvalidOpReport()));
    for (QMessageBox* box : boxes)
        EXPECT_EQ(box, boxes[0]);
    EXPECT_LE(windowsAfterFirst, windowsBefore + 1);
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsAfterFirst);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
}

// A popup holds the keyboard and the mouse: while one is open a report
// could not be answered.  A popup open when a handler fails (a menu) is
// closed, and so is one that opens behind the report (as a file name's
// completer shows its list when the folder has been read).
TEST_F(TApplicationErrorBoundary, NoPopupStaysOpenWhileAReportIsUp)
{
    tk::Application->SetErrorReporter(nullptr);
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    QMenu before(form);
    before.addAction("an item");
    before.popup(form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    ASSERT_EQ(QApplication::activePopupWidget(), &before);
    QMenu behind(form);
    behind.addAction("another item");

    QWidget* popupWhenShown = &before;
    QWidget* popupLater = &behind;
    bool behindOpened = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!behindOpened) {
            popupWhenShown = QApplication::activePopupWidget();
            behind.popup(form->mapToGlobal(QPoint(20, 20)));
            behindOpened = true;
            return;
        }
        popupLater = QApplication::activePopupWidget();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer::singleShot(10000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    tk::Application->Guard([] { throw rt::EOverflow(); });
    poll.stop();

    ASSERT_TRUE(behindOpened);
    EXPECT_EQ(popupWhenShown, nullptr);
    EXPECT_EQ(popupLater, nullptr);
    EXPECT_FALSE(before.isVisible());
    EXPECT_FALSE(behind.isVisible());
    // Once the report is gone, popups open as before.
    behind.popup(form->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), &behind);
    behind.close();
}

// Many reports must cost no more than one: the box, its button and its icon
// are made once, and Qt's focus bookkeeping for the box does not pile up.
TEST_F(TApplicationErrorBoundary, ManyReportsLeaveTheBoxAsTheFirstOneMadeIt)
{
    tk::Application->SetErrorReporter(nullptr);
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_TRUE(Activate(form));

    struct Seen {
        QPointer<QAbstractButton> ok;
        qsizetype objects = 0;
        QString caption, text;
    };
    std::vector<Seen> seen;
    int focusChanges = 0;
    const auto counter =
        QObject::connect(qApp, &QGuiApplication::focusObjectChanged, [&] { ++focusChanges; });
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        seen.push_back({box->button(QMessageBox::Ok), box->findChildren<QObject*>().size(),
                        box->windowTitle(), box->text()});
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer::singleShot(20000, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    std::vector<int> changesPerReport;
    constexpr int kReports = 12;
    for (int k = 0; k < kReports; ++k) {
        focusChanges = 0;
        tk::Application->Guard([] { throw rt::EZeroDivide(); });
        QCoreApplication::processEvents();
        changesPerReport.push_back(focusChanges);
    }
    poll.stop();
    QObject::disconnect(counter);

    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kReports));
    // The first report's button still exists and is the one every report shows.
    EXPECT_FALSE(seen[0].ok.isNull());
    for (int k = 0; k < kReports; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen[k].ok, seen[0].ok);
        EXPECT_EQ(seen[k].objects, seen[0].objects);
        EXPECT_EQ(seen[k].caption, QString("Toolkit_tests"));
        EXPECT_EQ(seen[k].text, QString::fromStdString(ZeroDivideReport()));
    }
    // Every focus change inside the box is passed on once, not once for
    // every earlier report.
    EXPECT_EQ(changesPerReport.back(), changesPerReport[1]);
}

// A report raised while another is up has a box of its own, kept like the
// first one for the next report at that depth.
TEST_F(TApplicationErrorBoundary, AReportWithinAReportHasASecondBoxThatIsKept)
{
    tk::Application->SetErrorReporter(nullptr);
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_TRUE(Activate(form));

    const QString outerText = QString::fromStdString(OverflowReport());
    const QString innerText = QString::fromStdString(ZeroDivideReport());
    struct Round {
        QPointer<QMessageBox> outer, inner;
        bool innerRaised = false;
    };
    std::vector<Round> rounds;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        Round& round = rounds.back();
        if (box->text() == innerText) {
            round.inner = box;
        } else if (!round.innerRaised) {
            // Raised from the outer report's loop, as a timer's handler would.
            round.outer = box;
            round.innerRaised = true;
            QTimer::singleShot(0, [] { tk::Application->Guard([] { throw rt::EZeroDivide(); }); });
            return;
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QTimer::singleShot(20000, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    for (int k = 0; k < 2; ++k) {
        rounds.emplace_back();
        tk::Application->Guard([] { throw rt::EOverflow(); });
    }
    poll.stop();

    ASSERT_EQ(rounds.size(), 2u);
    for (const Round& round : rounds) {
        ASSERT_FALSE(round.outer.isNull());
        ASSERT_FALSE(round.inner.isNull());
        EXPECT_NE(round.outer, round.inner);
        EXPECT_EQ(round.outer->text(), outerText);
        EXPECT_FALSE(round.inner->isVisible());
    }
    EXPECT_EQ(rounds[1].outer, rounds[0].outer);
    EXPECT_EQ(rounds[1].inner, rounds[0].inner);
}

TEST_F(TApplicationErrorBoundary, HaltGoesToTheHookWhenOneIsSet)
{
    int code = -1;
    tk::Application->SetHaltHook([&](int c) { code = c; });
    tk::Application->Halt(0);
    EXPECT_EQ(code, 0);
    tk::Application->Halt(3);
    EXPECT_EQ(code, 3);
}

TEST(TApplicationHaltDeathTest, EndsTheProcessAtOnceWithTheCode)
{
    EXPECT_EXIT(
        {
            tk::Application->SetHaltHook(nullptr);
            tk::Application->Halt(7);
            std::fprintf(stderr, "still running");
        },
        ::testing::ExitedWithCode(7), "^$");
}

// ---------------------------------------------------------------------------
// Out of memory

class TApplicationOutOfMemory : public ToolkitTest {
protected:
    void TearDown() override
    {
        tk::TBitmap::SetAllocationHook(nullptr);
        ToolkitTest::TearDown();
    }
};

class AllocatingObject : public QObject {
public:
    static const QEvent::Type kType;
    bool event(QEvent* e) override
    {
        if (e->type() == kType)
            throw std::bad_alloc();
        return QObject::event(e);
    }
};
const QEvent::Type AllocatingObject::kType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Whichever way a failed allocation comes to the boundary, it is reported as
// what it is, once; no handler runs after it, and the program's loop ends
// with a non-zero status.
TEST_F(TApplicationOutOfMemory, EveryWayToTheBoundaryEndsTheProgram)
{
    const struct {
        const char* way;
        void (*reach)();
    } cases[] = {
        {"Guard", [] { tk::Application->Guard([] { throw std::bad_alloc(); }); }},
        {"Fire", [] { tk::Application->Fire([](QObject*) { throw std::bad_alloc(); }, nullptr); }},
        {"notify",
         [] {
             AllocatingObject object;
             QEvent sent(AllocatingObject::kType);
             QCoreApplication::sendEvent(&object, &sent);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        tk::Application->DestroyForms();
        reports.clear();
        HostForm* form = nullptr;
        tk::Application->CreateForm(form);
        EXPECT_FALSE(tk::Application->OutOfMemory());

        c.reach();
        EXPECT_TRUE(tk::Application->OutOfMemory());
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, "Out of memory.");

        bool ran = false;
        tk::Application->Guard([&] { ran = true; });
        tk::Application->Fire([&](QObject*) { ran = true; }, nullptr);
        tk::Application->Guard([] { throw std::bad_alloc(); });
        EXPECT_FALSE(ran);
        EXPECT_EQ(reports.size(), 1u);

        // The loop, not yet started, ends at once.
        QObject context;
        QTimer::singleShot(10000, &context, [] { tk::Application->Terminate(); });
        EXPECT_EQ(tk::Application->Run(), tk::TApplication::kOutOfMemoryStatus);
    }
    // Starting afresh forgets it.
    tk::Application->DestroyForms();
    EXPECT_FALSE(tk::Application->OutOfMemory());
}

// An error whose report finds no room for its window would go unseen and
// leave the user waiting: it ends the program as out of memory.
TEST_F(TApplicationOutOfMemory, AReportWithoutRoomIsOutOfMemory)
{
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    tk::Application->SetErrorReporter([this](const std::string& caption, const std::string& text) {
        if (text != "Out of memory.")
            throw std::bad_alloc();
        reports.push_back({caption, text});
    });
    tk::Application->Guard([] { throw std::runtime_error("Invalid range."); });
    EXPECT_TRUE(tk::Application->OutOfMemory());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Out of memory.");
    QObject context;
    QTimer::singleShot(10000, &context, [] { tk::Application->Terminate(); });
    EXPECT_EQ(tk::Application->Run(), tk::TApplication::kOutOfMemoryStatus);
}

TEST_F(TApplicationOutOfMemory, AHandlerInTheLoopEndsItWithTheStatus)
{
    HostForm* form = nullptr;
    tk::Application->CreateForm(form);
    auto* button = new tk::TButton(form);
    tk::SetBounds(button, 10, 10, 60, 24);
    int clicks = 0;
    button->OnClick = [&](QObject*) {
        ++clicks;
        throw std::bad_alloc();
    };
    QObject context; // ends the timers with the test
    bool timedOut = false;
    QTimer::singleShot(0, &context, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    QTimer::singleShot(10000, &context, [&] {
        timedOut = true;
        tk::Application->Terminate();
    });
    EXPECT_EQ(tk::Application->Run(), tk::TApplication::kOutOfMemoryStatus);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Out of memory.");
}

// The view window sizes its bitmap in a creation handler and then clears
// its rows.  When that allocation fails, the bitmap keeps no height without
// memory, and nothing goes on to draw: the program ends.
TEST_F(TApplicationOutOfMemory, ABitmapThatCannotBeHadEndsTheProgramUnchanged)
{
    struct ImageForm : HostForm {
        tk::TImage* image = nullptr;
        int cleared = 0;
        ImageForm()
        {
            OnCreate = [this](QObject*) {
                image = new tk::TImage(this);
                tk::TBitmap& bitmap = image->Picture().Bitmap();
                bitmap.SetPixelFormat(tk::TPixelFormat::pf24bit);
                bitmap.SetWidth(500);
                bitmap.SetHeight(505);
                Clear();
            };
        }
        void Clear()
        {
            tk::TBitmap& bitmap = image->Picture().Bitmap();
            for (int r = 0; r < bitmap.Height(); ++r)
                std::memset(bitmap.ScanLine(r), 255, bitmap.BytesPerLine());
            ++cleared;
        }
    };
    tk::TBitmap::SetAllocationHook([](std::size_t bytes) {
        if (bytes > 1000)
            throw std::bad_alloc();
    });
    ImageForm* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_NE(form->image, nullptr);
    const tk::TBitmap& bitmap = form->image->Picture().Bitmap();
    EXPECT_EQ(bitmap.Width(), 500);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(form->cleared, 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Out of memory.");

    // A later handler (a "Start" pressed) does not run.
    tk::Application->Fire([form](QObject*) { form->Clear(); }, nullptr);
    EXPECT_EQ(form->cleared, 0);
    QObject context;
    QTimer::singleShot(10000, &context, [] { tk::Application->Terminate(); });
    EXPECT_EQ(tk::Application->Run(), tk::TApplication::kOutOfMemoryStatus);
}

// ---------------------------------------------------------------------------
// Creating forms

class ProbeForm;
ProbeForm* gProbe = nullptr;
ProbeForm* gInner = nullptr;

class ProbeForm : public tk::TForm {
public:
    bool refSetBeforeDesign = false;
    bool designBuilt = false;
    bool visibleInOnCreate = true;
    bool designBuiltInOnCreate = false;
    bool createsInner = false;

    ProbeForm()
    {
        OnCreate = [this](QObject*) {
            visibleInOnCreate = isVisible();
            designBuiltInOnCreate = designBuilt;
        };
    }

protected:
    void CreateDesign() override
    {
        refSetBeforeDesign = gProbe == this;
        designBuilt = true;
        SetCaption("Probe");
    }
};

class OuterForm : public tk::TForm {
public:
    tk::TForm* mainWhileCreating = reinterpret_cast<tk::TForm*>(1);

    OuterForm()
    {
        OnCreate = [this](QObject*) {
            tk::Application->CreateForm(gInner);
            mainWhileCreating = tk::Application->MainForm();
        };
    }

protected:
    void CreateDesign() override {}
};

class TFormCreation : public ToolkitTest {};

TEST_F(TFormCreation, CreateFormSetsTheReferenceThenBuildsFiresAndShows)
{
    gProbe = nullptr;
    tk::Application->CreateForm(gProbe);
    ASSERT_NE(gProbe, nullptr);
    EXPECT_TRUE(gProbe->refSetBeforeDesign);
    EXPECT_TRUE(gProbe->designBuiltInOnCreate);
    EXPECT_FALSE(gProbe->visibleInOnCreate);
    EXPECT_TRUE(gProbe->isVisible());
    EXPECT_EQ(gProbe->Caption(), "Probe");
    EXPECT_EQ(tk::Application->MainForm(), gProbe);

    HostForm* shown = nullptr;
    tk::Application->DestroyForms();
    // A design marked invisible is not shown, and the first form whose
    // creation completes is the main window whether visible or not.
    struct HiddenForm : HostForm {
        HiddenForm() { visibleByDesign = false; }
    };
    HiddenForm* h = nullptr;
    tk::Application->CreateForm(h);
    tk::Application->CreateForm(shown);
    EXPECT_FALSE(h->isVisible());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(tk::Application->MainForm(), h);
    EXPECT_EQ(tk::Application->Forms(), (std::vector<tk::TForm*>{h, shown}));
}

TEST_F(TFormCreation, AFormCreatedWhileAnotherIsBeingCreatedBecomesTheMainWindow)
{
    gInner = nullptr;
    OuterForm* outer = nullptr;
    tk::Application->CreateForm(outer);
    ASSERT_NE(gInner, nullptr);
    EXPECT_EQ(outer->mainWhileCreating, gInner);
    EXPECT_EQ(tk::Application->MainForm(), gInner);
    EXPECT_EQ(tk::Application->Forms().size(), 2u);
}

TEST_F(TFormCreation, AnErrorInTheCreationHandlerIsReportedAndTheFormCompletes)
{
    struct FailingForm : HostForm {
        FailingForm()
        {
            OnCreate = [](QObject*) { throw rt::EZeroDivide(); };
        }
    };
    FailingForm* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, ZeroDivideReport());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(tk::Application->MainForm(), form);
}

TEST_F(TFormCreation, OuterSizeIsTheClientSizePlusTheFrame)
{
    struct Unshown : HostForm {
        Unshown() { visibleByDesign = false; }
    };
    Unshown* form = nullptr;
    tk::Application->CreateForm(form);
    // No frame from the window system yet: the nominal one.
    form->SetWidth(508);
    form->SetHeight(527);
    EXPECT_EQ(form->ClientWidth(), 500);
    EXPECT_EQ(form->ClientHeight(), 505);
    EXPECT_EQ(form->Width(), 508);
    EXPECT_EQ(form->Height(), 527);
    form->SetClientWidth(600);
    EXPECT_EQ(form->Width(), 608);
    form->SetLeft(350);
    form->SetTop(90);
    EXPECT_EQ(form->Left(), 350);
    EXPECT_EQ(form->Top(), 90);

    // Once shown, the outer size is the window's frame geometry.
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->ClientWidth(), 600);
    EXPECT_EQ(form->Width(), form->frameGeometry().width());
    EXPECT_EQ(form->Height(), form->frameGeometry().height());
    EXPECT_EQ(form->Left(), form->frameGeometry().left());
    EXPECT_EQ(form->Top(), form->frameGeometry().top());
    const int frameWidth = form->Width() - form->ClientWidth();
    form->SetWidth(400);
    EXPECT_EQ(form->ClientWidth(), 400 - frameWidth);
}

// ---------------------------------------------------------------------------
// The loop and the two windows

class TApplicationWindows : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        tk::Application->CreateForm(main);
        tk::Application->CreateForm(other);
        ASSERT_EQ(tk::Application->MainForm(), main);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    }

    HostForm* main = nullptr;
    HostForm* other = nullptr;
};

TEST_F(TApplicationWindows, ClosingAnotherFormHidesItAndClosingTheMainOneEndsTheLoop)
{
    bool otherHidden = false, mainStillShown = false, timedOut = false;
    QTimer::singleShot(0, [&] {
        other->close();
        otherHidden = other->isHidden();
        mainStillShown = main->isVisible();
        QTimer::singleShot(50, [&] { main->close(); });
    });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        tk::Application->Terminate();
    });
    EXPECT_EQ(tk::Application->Run(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(otherHidden);
    EXPECT_TRUE(mainStillShown);
    // The forms still exist; only the loop has ended.
    EXPECT_EQ(tk::Application->Forms().size(), 2u);
}

// Without a window manager the platform layer gives a clicked window the
// focus only if it believes that window lacks it; judged again when the press
// is delivered, a click into a window without the focus always takes it.
TEST_F(TApplicationWindows, AClickIntoAWindowWithoutTheFocusTakesIt)
{
    for (HostForm* clicked : {main, other, main}) {
        HostForm* elsewhere = clicked == main ? other : main;
        ASSERT_TRUE(Activate(elsewhere));
        QTest::mouseClick(clicked->windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == clicked->windowHandle(); }, 2000))
            << (clicked == main ? "main" : "other");
        EXPECT_TRUE(clicked->isActiveWindow());
    }
}

TEST_F(TApplicationWindows, TerminateBeforeTheLoopEndsItAtOnce)
{
    tk::Application->Terminate();
    EXPECT_EQ(tk::Application->Run(), 0);

    // And a later loop runs normally until told to end.
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ran = true;
        tk::Application->Terminate();
    });
    EXPECT_EQ(tk::Application->Run(), 0);
    EXPECT_TRUE(ran);
}

TEST_F(TApplicationWindows, MinimisingTheMainWindowTakesTheOthersAlong)
{
    // The program hides the others itself: no window manager is needed
    // (the offscreen platform has none).
    main->showMinimized();
    EXPECT_TRUE(main->isMinimized());
    EXPECT_TRUE(other->isHidden());
    EXPECT_FALSE(other->isMinimized());

    main->showNormal();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(other->isMinimized());

    // Minimising another form affects it alone.
    other->showMinimized();
    EXPECT_TRUE(other->isMinimized());
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->isVisible());
    // ... and it comes back as it was, minimised, with the main one.
    main->showMinimized();
    EXPECT_TRUE(other->isHidden());
    main->showNormal();
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(other->isMinimized());
    other->showNormal();

    // The application's own calls do the same as the window's.
    tk::Application->Minimize();
    EXPECT_TRUE(main->isMinimized());
    EXPECT_TRUE(other->isHidden());
    tk::Application->Restore();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(other->isVisible());

    // A closed (hidden) form stays hidden through the main one's round trip.
    other->close();
    main->showMinimized();
    main->showNormal();
    EXPECT_TRUE(other->isHidden());
    EXPECT_FALSE(other->isMinimized());
}

TEST_F(TApplicationWindows, AFormDestroyedWhileTheProgramIsMinimisedIsForgotten)
{
    main->showMinimized();
    ASSERT_TRUE(other->isHidden());
    delete other;
    other = nullptr;
    main->showNormal();
    EXPECT_FALSE(main->isMinimized());
    EXPECT_EQ(tk::Application->Forms().size(), 1u);
}

} // namespace
