#pragma once
// A bare form for the toolkit tests, and a fixture that leaves no form behind.
#include <gtest/gtest.h>

#include <QApplication>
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
        tk::Application->SetErrorReporter(
            [this](const std::string& caption, const std::string& text) {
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

} // namespace tktest
