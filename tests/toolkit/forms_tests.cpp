// A form whose design gives its outer size keeps it once a window manager
// frames the window; a client size set explicitly, a user's resize and the
// platform's own frame keep theirs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMoveEvent>
#include <QTest>
#include <QWindow>

#include <functional>

#include "host_form.h"

namespace {

using tktest::ToolkitTest;

// The frame openbox puts around the control panel.
const QMargins kWmFrame(1, 20, 1, 5);

// Designed like the control panel: outer corner and size set before the
// window exists.  Unless it reports the platform's frame, the test stands in
// for the window system's report of the frame and for the window manager
// that frames the shown window and moves it into the frame.
class DesignedForm : public tk::TForm {
public:
    bool platformFrame = false;
    QMargins frame;

    void FramedByWindowManager(const QMargins& margins)
    {
        frame = margins;
        QMoveEvent moved(pos(), pos());
        QCoreApplication::sendEvent(this, &moved);
    }

protected:
    void CreateDesign() override
    {
        SetLeft(42);
        SetTop(86);
        SetWidth(306);
        SetHeight(140);
    }

    QMargins WindowFrame() const override { return platformFrame ? TForm::WindowFrame() : frame; }
};

class TFormFrame : public ToolkitTest {
protected:
    DesignedForm* Shown()
    {
        DesignedForm* form = nullptr;
        tk::Application->CreateForm(form);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        return form;
    }
};

TEST_F(TFormFrame, ClientAreaFittedToTheDesignOuterSizeOnceFramed)
{
    const struct {
        const char* what;
        std::function<void(DesignedForm&)> meanwhile;
        QSize client;
    } cases[] = {
        {"the design alone", [](DesignedForm&) {}, QSize(304, 115)},
        {"client width set after the design", [](DesignedForm& f) { f.SetClientWidth(500); },
         QSize(500, 115)},
        {"client size set after the design",
         [](DesignedForm& f) {
             f.SetClientWidth(500);
             f.SetClientHeight(505);
         },
         QSize(500, 505)},
        {"resized by the user before the frame came", [](DesignedForm& f) { f.resize(400, 300); },
         QSize(400, 300)},
    };
    for (const auto& c : cases) {
        DesignedForm* form = Shown();
        // Unframed, the nominal frame stands in.
        EXPECT_EQ(form->size(), QSize(298, 118)) << c.what;
        c.meanwhile(*form);
        const QPoint corner = form->pos();

        form->FramedByWindowManager(kWmFrame);
        EXPECT_EQ(form->size(), c.client) << c.what;
        EXPECT_EQ(form->pos(), corner) << c.what;
        tk::Application->DestroyForms();
    }
}

TEST_F(TFormFrame, FittedOnceWithTheCornerKept)
{
    DesignedForm* form = Shown();
    const QPoint corner(form->Left(), form->Top());
    form->FramedByWindowManager(kWmFrame);
    EXPECT_EQ(form->Width(), 306);
    EXPECT_EQ(form->Height(), 140);
    EXPECT_EQ(QPoint(form->Left(), form->Top()), corner);

    // A later change of the frame (another theme) leaves the size alone.
    form->FramedByWindowManager(QMargins(4, 30, 4, 4));
    EXPECT_EQ(form->size(), QSize(304, 115));

    // So does hiding and showing it again.
    form->Hide();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->size(), QSize(304, 115));
}

TEST_F(TFormFrame, PlatformFrameFromCreationLeavesTheSizeAlone)
{
    // The offscreen platform gives every window fixed margins from its
    // creation on; no window manager adds one later.
    struct PlatformFramed : DesignedForm {
        PlatformFramed() { platformFrame = true; }
    };
    PlatformFramed* form = nullptr;
    tk::Application->CreateForm(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    ASSERT_FALSE(form->windowHandle()->frameMargins().isNull());
    QMoveEvent moved(form->pos(), form->pos());
    QCoreApplication::sendEvent(form, &moved);
    form->Hide();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->size(), QSize(298, 118));
}

} // namespace
