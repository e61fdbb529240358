#pragma once
// A bare form for the toolkit tests, and a fixture that leaves no form behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/forms.h"

namespace tktest {

class HostForm : public tk::TForm {
public:
    bool visibleByDesign = true;

protected:
    void CreateDesign() override
    {
        designVisible_ = visibleByDesign;
        SetClientWidth(300);
        SetClientHeight(200);
    }
};

struct Report {
    std::string caption;
    std::string text;
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tk::Application->DestroyForms();
        tk::Application->SetErrorReporter([this](const std::string& caption, const std::string& text) {
            reports.push_back({caption, text});
        });
    }

    void TearDown() override
    {
        tk::Application->DestroyForms();
        tk::Application->SetErrorReporter(nullptr);
        tk::Application->SetHaltHook(nullptr);
    }

    // Shows the form and makes it the active window, so that the focus moves
    // as it would under a user's hand.
    static bool Activate(QWidget* form)
    {
        form->show();
        QApplication::setActiveWindow(form);
        form->activateWindow();
        return QTest::qWaitForWindowActive(form);
    }

    std::vector<Report> reports;
};

// Whether `edit`, as painted, shows its text from the first character: inside
// its frame, its left part looks exactly like that of a twin field that
// holds only the first `prefixLength` characters, which fit.  A text that
// fits the field proves nothing and fails the test.
inline ::testing::AssertionResult ShowsTheStart(QLineEdit* edit, int prefixLength)
{
    const QString text = edit->text();
    const QFontMetrics metrics(edit->font());
    if (metrics.horizontalAdvance(text) <= edit->contentsRect().width()) {
        ADD_FAILURE() << "\"" << text.toStdString() << "\" fits its field";
        return ::testing::AssertionFailure();
    }
    QLineEdit twin(edit->parentWidget());
    twin.setFocusPolicy(Qt::NoFocus);
    twin.setFont(edit->font());
    twin.setGeometry(edit->geometry());
    twin.setEnabled(edit->isEnabled());
    twin.setText(text.left(prefixLength));
    // Inside the frame (a focused field draws its frame in another colour),
    // up to the prefix's own width, which ends before the character after it.
    const int inset = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 1;
    const int columns = metrics.horizontalAdvance(twin.text());
    const QImage shown = edit->grab().toImage();
    const QImage expected = twin.grab().toImage();
    for (int y = inset; y < shown.height() - inset; ++y)
        for (int x = inset; x < columns; ++x)
            if (shown.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "\"" << text.toStdString() << "\" differs from its start at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

} // namespace tktest
