#pragma once
// A fresh program in the test process, with errors recorded.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <string>
#include <vector>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/surface.h"
#include "tests/support/fresh_program.h"
#include "toolkit/application.h"

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tk::Application->SetErrorReporter(
            [this](const std::string&, const std::string& text) { errors.push_back(text); });
        actions = StartProgramAfresh();
    }
    void TearDown() override { tk::Application->SetErrorReporter(nullptr); }

    // The whole bitmap as an RGB picture, hidden column and row included.
    static QImage Picture()
    {
        return tk::ImageOf(Draw3D->Image->Picture().Bitmap()).convertToFormat(QImage::Format_RGB888);
    }

    std::vector<std::string> errors;
    ViewerActions* actions = nullptr;
};
