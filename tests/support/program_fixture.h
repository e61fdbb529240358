/*
 * Gives each GoogleTest case a newly started program and lets it act and look as a user would,
 * through key strokes, mouse clicks and the pixels drawn. SetUp installs the recorders before the
 * program starts, so reports from the start itself are kept too, and tests read them from
 * captions, errors and halts. The helpers work on the global windows, so they are valid only once
 * SetUp has run.
 */
#pragma once
// A fresh program for every test: both windows created as at start-up, the
// error report recorded instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <array>
#include <string>
#include <vector>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/surface.h"
#include "tests/support/fresh_program.h"
#include "tests/support/pixels.h"
#include "toolkit/application.h"

using Rgb = std::array<int, 3>;

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        tk::Application->SetErrorReporter([this](const std::string& caption, const std::string& text) {
            captions.push_back(caption);
            errors.push_back(text);
        });
        tk::Application->SetHaltHook([this](int code) { halts.push_back(code); });
        StartProgramAfresh();
    }

    // Both callbacks capture this fixture, which is destroyed after its test, so they must not
    // stay behind in the application object.
    void TearDown() override
    {
        tk::Application->SetErrorReporter(nullptr);
        tk::Application->SetHaltHook(nullptr);
    }

    // Makes the panel the active window so that focus moves as for a user.
    void ActivatePanel()
    {
        Control_Panel->show();
        Control_Panel->activateWindow();
        QApplication::setActiveWindow(Control_Panel);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Control_Panel));
    }

    static Rgb Pixel(int column, int row)
    {
        const tk::TRgb c = PixelAt(Draw3D->Image->Picture().Bitmap(), column, row);
        return {c.red, c.green, c.blue};
    }

    static std::vector<std::uint8_t> Bitmap()
    {
        tk::TBitmap& bitmap = Draw3D->Image->Picture().Bitmap();
        std::vector<std::uint8_t> bytes;
        for (int row = 0; row < bitmap.Height(); ++row) {
            const std::uint8_t* line = bitmap.ScanLine(row);
            bytes.insert(bytes.end(), line, line + 3 * bitmap.Width());
        }
        return bytes;
    }

    static int CountPixels(Rgb colour)
    {
        int n = 0;
        for (int row = 0; row < 505; ++row)
            for (int column = 0; column < 500; ++column)
                n += Pixel(column, row) == colour;
        return n;
    }

    static bool AllWhite()
    {
        for (std::uint8_t b : Bitmap())
            if (b != 255)
                return false;
        return true;
    }

    // A colour that no drawing uses: a redraw always clears it away.
    static void Mark() { Draw3D->ClearImage(1, 2, 3); }
    // Pixel (0, 0) stands for the whole picture: it keeps the marking colour until something
    // clears or overwrites it after Mark.
    static bool Redrawn() { return Pixel(0, 0) != Rgb{1, 2, 3}; }

    // Ctrl+A selects the old text so that the new keys replace it. An empty text would send no
    // keys, so Backspace is needed to delete the selection.
    static void Type(QWidget* editor, const QString& text)
    {
        editor->setFocus(Qt::TabFocusReason);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            QTest::keyClicks(editor, text);
    }

    static void ClickStart() { QTest::mouseClick(Control_Panel->Start_Button, Qt::LeftButton); }

    std::vector<std::string> captions;
    std::vector<std::string> errors;
    std::vector<int> halts;
};
