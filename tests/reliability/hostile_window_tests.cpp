// World windows at and beyond the edges of the double range, typed into the
// real control panel: leaving a field and "Start" each give the picture or
// the message that the arithmetic rules name, the view window's fields keep
// or take their values as those rules say, and the program still draws the
// design picture afterwards.
#include <QTest>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/error_texts.h"
#include "tests/support/program_fixture.h"

namespace {

const std::string kNone;
const std::string kZeroDivide = ZeroDivideReport();
const std::string kOverflow = OverflowReport();
const std::string kInvalid = InvalidOpReport();

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kMesh{200, 0, 0};

// The world window after the design "Start" that every case begins from.
constexpr double kX1 = -1, kX2 = 1, kY1 = -1, kY2 = 1.02;
constexpr double kScale = 250;

// An expected field value; nullopt: the field keeps the value it had.
using Field = std::optional<double>;
constexpr std::nullopt_t kKept = std::nullopt;

enum class Picture {
    Unchanged, // the design picture from before stays: nothing was cleared
    White,     // cleared, then nothing drawn
    Drawn,     // a picture with at least a few hundred mesh pixels
    Dot,       // the whole model on one pixel: a small blot at `dot`
    NoMesh,    // no mesh pixel; whatever the pen's clipped lines leave
};

struct Case {
    const char* name;
    const char* x1;
    const char* x2;
    const char* y1;

    // Leaving a field (SetY2).
    std::string leaveError;
    Field leftX1, leftX2, leftY1, leftY2;
    const char* shownY2; // EditY2 afterwards

    // "Start" (after leaving the field).
    std::string startError;
    Field startY2; // Y2 after "Start"
    Field scaleX;  // kKept: the mapping was not reached
    Picture picture;
    int dotColumn = 0;
    int dotRow = 0;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class StartWithAHostileWindow : public Program, public ::testing::WithParamInterface<Case> {
protected:
    // Typing into the field and moving on, as a user leaves it.
    void Leave()
    {
        Control_Panel->EditX1->setFocus(Qt::TabFocusReason);
        Control_Panel->Exit_Button->setFocus(Qt::TabFocusReason);
    }

    static void ExpectField(const char* what, double actual, Field expected, double before)
    {
        SCOPED_TRACE(what);
        if (!expected) {
            EXPECT_EQ(actual, before) << "should have kept its value";
        } else {
            EXPECT_DOUBLE_EQ(actual, *expected);
        }
    }

    static int NonWhiteOutside(int column, int row, int reach)
    {
        int n = 0;
        for (int r = 0; r < 505; ++r)
            for (int c = 0; c < 500; ++c)
                if ((std::abs(c - column) > reach || std::abs(r - row) > reach) && Pixel(c, r) != kWhite)
                    ++n;
        return n;
    }
};

TEST_P(StartWithAHostileWindow, GivesThePictureOrTheMessageAndTheProgramGoesOn)
{
    const Case& c = GetParam();
    ActivatePanel();
    ClickStart();
    ASSERT_TRUE(errors.empty());
    const auto design = Bitmap();
    ASSERT_EQ(Draw3D->ScaleX, kScale);

    Control_Panel->EditX1->SetText(c.x1);
    Control_Panel->EditX2->SetText(c.x2);
    Control_Panel->EditY1->SetText(c.y1);
    Leave();
    {
        SCOPED_TRACE("leaving a field");
        ASSERT_EQ(errors.size(), c.leaveError.empty() ? 0u : 1u);
        if (!c.leaveError.empty()) {
            EXPECT_EQ(errors[0], c.leaveError);
        }
        ExpectField("X1", Draw3D->X1, c.leftX1, kX1);
        ExpectField("X2", Draw3D->X2, c.leftX2, kX2);
        ExpectField("Y1", Draw3D->Y1, c.leftY1, kY1);
        ExpectField("Y2", Draw3D->Y2, c.leftY2, kY2);
        EXPECT_EQ(Control_Panel->EditY2->Text(), c.shownY2);
    }

    const double leftX1 = Draw3D->X1, leftX2 = Draw3D->X2, leftY1 = Draw3D->Y1;
    errors.clear();
    ClickStart();
    {
        SCOPED_TRACE("Start");
        // "Start" reads the three fields by the same rule, and stops at the
        // same field if one is beyond the double range.
        EXPECT_EQ(Draw3D->X1, leftX1);
        EXPECT_EQ(Draw3D->X2, leftX2);
        EXPECT_EQ(Draw3D->Y1, leftY1);
        ASSERT_EQ(errors.size(), c.startError.empty() ? 0u : 1u);
        if (!c.startError.empty()) {
            EXPECT_EQ(errors[0], c.startError);
        }
        ExpectField("Y2", Draw3D->Y2, c.startY2, kY2);
        ExpectField("ScaleX", Draw3D->ScaleX, c.scaleX, kScale);
        switch (c.picture) {
        case Picture::Unchanged:
            EXPECT_EQ(Bitmap(), design);
            break;
        case Picture::White:
            EXPECT_TRUE(AllWhite());
            break;
        case Picture::Drawn:
            EXPECT_GT(CountPixels(kMesh), 300);
            break;
        case Picture::Dot:
            EXPECT_NE(Pixel(c.dotColumn, c.dotRow), kWhite);
            EXPECT_EQ(NonWhiteOutside(c.dotColumn, c.dotRow, 2), 0);
            break;
        case Picture::NoMesh:
            EXPECT_EQ(CountPixels(kMesh), 0);
            break;
        }
        if (c.startError.empty()) {
            // No message: the drawing ran to its end.
            EXPECT_EQ(Draw3D->U, 1.0200000000000005);
            EXPECT_EQ(Draw3D->V, 1.0200000000000005);
        }
    }

    // The program still answers: the design inputs, a field left, "Start".
    errors.clear();
    Control_Panel->EditX1->SetText("-1");
    Control_Panel->EditX2->SetText("1");
    Control_Panel->EditY1->SetText("-1");
    Leave();
    ClickStart();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Control_Panel->EditY2->Text(), "1.02");
    EXPECT_TRUE(Bitmap() == design) << "the design inputs no longer draw the design picture";
}

// DBL_MAX as the edit field reads it.
const char* const kMax = "1.7976931348623157e308";
const char* const kMinusMax = "-1.7976931348623157e308";

const Case kCases[] = {
    // Tiny numbers: a window 2e-300 wide puts the model 1e302 pixels away.
    {"TinyWindow", "-1e-300", "1e-300", "-1e-300", kNone, -1e-300, 1e-300, -1e-300, 1.02e-300, "0.00",
     kInvalid, 1.02e-300, 2.5e302, Picture::White},
    // Below the smallest double: read as 0 without a message.
    {"UnderflowReadsAsZero", "1e-400", "1", "-1e-400", kNone, 0.0, 1, 0.0, 1.01, "1.01", kNone, 1.01, 500,
     Picture::Drawn},
    // A window 2e300 wide: the whole model lands on the centre pixel.
    {"HugeWindowShrinksToADot", "-1e300", "1e300", "-1e300", kNone, -1e300, 1e300, -1e300, 1.02e300,
     " 1.0E+0300", kNone, 1.02e300, 2.5e-298, Picture::Dot, 250, 255},
    // An x range of DBL_MAX with its lower y limit at -DBL_MAX still fits:
    // the model lands on pixel (0, 5), half of the blot clipped away.
    {"LargestDoubleStillFits", "0", kMax, kMinusMax, kNone, 0.0, DBL_MAX, -DBL_MAX, 0.01 * DBL_MAX,
     " 1.8E+0306", kNone, 0.01 * DBL_MAX, 500 / DBL_MAX, Picture::Dot, 0, 5},
    // 2e308 wide: the derived upper limit overflows.  Leaving the field keeps
    // the old Y2 and the shown "1"; "Start" reads that "1" back and fails at
    // the same place, after clearing the picture, before the mapping.
    {"DerivedLimitOverflows", "-1e308", "1e308", "-1", kOverflow, -1e308, 1e308, -1, kKept, "1", kOverflow, 1,
     kKept, Picture::White},
    {"LargestDoublesReversedOverflow", kMax, kMinusMax, "0", kOverflow, DBL_MAX, -DBL_MAX, 0, kKept, "1",
     kOverflow, 1, kKept, Picture::White},
    // Beyond the double range in one field: the fields before it take their
    // values, it and the ones after it keep theirs, nothing else runs; "Start"
    // stops before clearing, so the old picture stays.
    {"BeyondRangeInX1", "1e309", "2", "3", kOverflow, kKept, kKept, kKept, kKept, "1", kOverflow, kKept,
     kKept, Picture::Unchanged},
    {"BeyondRangeInX2", "-2", "1e309", "3", kOverflow, -2, kKept, kKept, kKept, "1", kOverflow, kKept, kKept,
     Picture::Unchanged},
    {"BeyondRangeInY1", "-2", "2", "-1e309", kOverflow, -2, 2, kKept, kKept, "1", kOverflow, kKept, kKept,
     Picture::Unchanged},
    {"EqualLargestDoubles", kMax, kMax, "1e-400", kNone, DBL_MAX, DBL_MAX, 0.0, 0.0, "0.00", kZeroDivide, 0.0,
     kKept, Picture::White},
    // A reversed x range alone: the derived upper limit (-3.02) comes out
    // below the lower one, the y axis flips too, and the model falls below
    // the image's bottom edge.  Nothing in view, and no message.
    {"ReversedXRangeLooksAway", "1", "-1", "-1", kNone, 1, -1, -1, -3.02, "-3.02", kNone, -3.02, -250,
     Picture::White},
    // Both ranges reversed: the picture turned upside down.
    {"ReversedRangesTurnThePicture", "1", "-1", "1", kNone, 1, -1, 1, -1.02, "-1.02", kNone, -1.02, -250,
     Picture::Drawn},
    // Equal x limits: fine for the derived limit, a division by zero for
    // the mapping, which keeps its old values.
    {"EqualLimits", "0.5", "0.5", "-0.001", kNone, 0.5, 0.5, -0.001, -0.001, "-0.00", kZeroDivide, -0.001,
     kKept, Picture::White},
    {"EqualTinyLimits", "1e-300", "1e-300", "0", kNone, 1e-300, 1e-300, 0, 0, "0.00", kZeroDivide, 0, kKept,
     Picture::White},
    {"EqualHugeLimits", "1e308", "1e308", "1e308", kNone, 1e308, 1e308, 1e308, 1e308, " 1.0E+0308",
     kZeroDivide, 1e308, kKept, Picture::White},
    // The smallest double as the width: the x scale overflows and the
    // mapping is left as it was.
    {"DenormalWidthOverflowsTheScale", "0", "5e-324", "0", kNone, 0.0, 5e-324, 0.0, 5e-324, "0.00", kOverflow,
     5e-324, kKept, Picture::White},
    // Too flat for the lower y limit: the derived upper limit rounds back
    // onto it, and the mapping fails in its y scale with the x scale
    // already stored.
    {"FlatWindowFailsAfterTheXScale", "0", "1e-300", "1", kNone, 0.0, 1e-300, 1, 1, "1.00", kZeroDivide, 1,
     5e302, Picture::White},
    // Narrow windows: pixels beyond the 32-bit range at the first point.
    {"NarrowWindow", "-1e-9", "1e-9", "-1e-9", kNone, -1e-9, 1e-9, -1e-9, 1.02e-9, "0.00", kInvalid, 1.02e-9,
     2.5e11, Picture::White},
    {"NarrowWindowFarAway", "1e6", "1000000.0001220703125", "0", kNone, 1e6, 1e6 + 0x1p-13, 0, 1.01 * 0x1p-13,
     "0.00", kInvalid, 1.01 * 0x1p-13, 4096000, Picture::White},
    // Narrow, but every pixel still within the 32-bit range (up to about
    // 6e8): the mesh is dropped whole, the pen's lines are clipped.
    {"PixelsNearTheEdgeOfTheRange", "-4e-7", "4e-7", "-4e-7", kNone, -4e-7, 4e-7, -4e-7, 4.08e-7, "0.00",
     kNone, 4.08e-7, 6.25e8, Picture::NoMesh},
    // Wide and far away: everything maps to one pixel outside the image.
    {"HugeWindowFarAway", "1e300", "2e300", "0", kNone, 1e300, 2e300, 0, 1.01e300, " 1.0E+0300", kNone,
     1.01e300, 5e-298, Picture::White},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartWithAHostileWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
