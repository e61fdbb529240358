// The page's panel against the command line's face of the panel model: the
// same events as a user gives them must leave the bitmap and the report
// that DrawAsTyped, on a fresh model, gives for the same texts.
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "core/inputs.h"
#include "core/surface.h"
#include "pictures/vector_picture.h"
#include "runtime/number_text.h"
#include "tests/support/error_texts.h"
#include "tests/support/pixels.h"
#include "web/page_panel.h"

namespace {

using web::Field;
using web::PagePanel;

std::vector<std::uint8_t> Bytes(const core::Plotter& plotter)
{
    auto& bitmap = const_cast<core::Plotter&>(plotter).Bitmap();
    const std::uint8_t* p = bitmap.Pixels();
    return {p, p + bitmap.BytesPerLine() * bitmap.Height()};
}

// Types the texts as a user would: the x and y fields typed and left (when
// fieldsLeft), "Start", then the angle texts typed.  Returns the report of
// the last event that drew.
std::string Give(PagePanel& panel, const core::Inputs& inputs)
{
    panel.Type(Field::X1, inputs.x1);
    panel.Type(Field::X2, inputs.x2);
    panel.Type(Field::Y1, inputs.y1);
    if (inputs.fieldsLeft)
        panel.LeaveField();
    panel.Start();
    std::string report = panel.Message();
    for (Field angle : {Field::Alfa, Field::Beta}) {
        const std::string& text = angle == Field::Alfa ? inputs.alfa : inputs.beta;
        const bool changes = panel.Text(angle) != text;
        panel.Type(angle, text);
        if (changes)
            report = panel.Message();
    }
    return report;
}

struct Case {
    const char* name;
    core::Inputs inputs;
};

const Case kCases[] = {
    {"design", {}},
    {"design_left", {"-1", "1", "-1", "20", "30", true}},
    {"mirrored", {"1", "-1", "-1", "35", "25", true}},
    {"zoomed", {"-0.25", "0.25", "-0.3", "60", "10", true}},
    {"blanks_and_exponent", {"  -1e0", " 1.0E+0", "-.9", "  7", "+45", true}},
    {"junk_digits", {"-1x5", "1,5", "-1", "20", "30", true}},
    {"equal_x", {"1", "1", "-1", "20", "30", true}},
    {"overflow_field", {"1e400", "1", "-1", "20", "30", true}},
    {"overflow_upper_y", {"-1e300", "1e300", "1e308", "20", "30", true}},
    {"angle_zero", {"-1", "1", "-1", "0", "30", false}},
    {"angle_outside_typed", {"-1", "1", "-1", "120", "-30", false}},
    {"angle_junk", {"-1", "1", "-1", "--", "+", false}},
    {"narrow_window", {"0", "1e-300", "0", "20", "30", true}},
};

class PagePanelAsTyped : public testing::TestWithParam<Case> {};

TEST_P(PagePanelAsTyped, SameBitmapAndReportAsTheOnePath)
{
    const core::Inputs& inputs = GetParam().inputs;
    PagePanel panel;
    const std::string report = Give(panel, inputs);

    core::OwnedPicture expected(core::kPictureWidth, core::kPictureHeight);
    const std::string expectedReport = core::DrawAsTyped(expected, inputs, {});
    EXPECT_EQ(report, expectedReport);
    EXPECT_TRUE(Bytes(panel.Plotter()) == Bytes(expected)) << "bitmaps differ";

    // The canvas bytes are the bitmap's, opaque, rows from the top.
    const std::vector<std::uint8_t>& rgba = panel.Rgba(false);
    ASSERT_EQ(rgba.size(), std::size_t(core::kPictureWidth) * core::kPictureHeight * 4);
    for (int row : {0, 250, core::kPictureHeight - 1})
        for (int column : {0, 123, 250, core::kPictureWidth - 1}) {
            const core::TRgb pixel = PixelAt(expected.Bitmap(), column, row);
            const std::size_t at = (std::size_t(row) * core::kPictureWidth + column) * 4;
            EXPECT_EQ((core::TRgb{rgba[at], rgba[at + 1], rgba[at + 2]}), pixel) << column << "," << row;
            EXPECT_EQ(rgba[at + 3], 255);
        }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PagePanelAsTyped, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table above must hold every report the windows give, or it proves
// less than it seems.
TEST(PagePanelAsTyped, TableReachesEveryReport)
{
    std::vector<std::string> seen;
    for (const Case& c : kCases) {
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        seen.push_back(core::DrawAsTyped(picture, c.inputs, {}));
    }
    for (const std::string& report : {ZeroDivideReport(), OverflowReport(), InvalidOpReport(), std::string()})
        EXPECT_NE(std::find(seen.begin(), seen.end(), report), seen.end())
            << "no case reports '" << report << "'";
}

TEST(PagePanel, LeavingAFieldShowsTheDerivedUpperYAndKeepsItAfterAnError)
{
    PagePanel panel;
    EXPECT_EQ(panel.Text(Field::UpperY), "1");
    panel.LeaveField();
    EXPECT_EQ(panel.Message(), "");
    EXPECT_EQ(panel.Text(Field::UpperY), "1.02");
    EXPECT_FALSE(panel.Redrawn());

    panel.Type(Field::X2, "1e400");
    panel.LeaveField();
    EXPECT_EQ(panel.Message(), OverflowReport());
    EXPECT_EQ(panel.Text(Field::UpperY), "1.02");
    EXPECT_EQ(panel.Text(Field::X2), "1e400");

    panel.Type(Field::X2, "3");
    panel.LeaveField();
    EXPECT_EQ(panel.Message(), "");
    EXPECT_EQ(panel.Text(Field::UpperY), "3.04");
}

TEST(PagePanel, AnglesFollowTheSpinEditsRules)
{
    PagePanel panel;
    struct Step {
        const char* typed; // set as the field's text first, or null
        int direction;     // then stepped (0: left instead)
        const char* after;
    };
    const Step steps[] = {
        {"87", 1, "89"},
        {"89", 1, "89"},
        {"3", -1, "1"},
        {"abc", 1, "6"},
        {"120", 0, "89"},
        {"-7", 0, "1"},
        {"12x", 0, "12x"},
        {" 5", 0, " 5"},
        {"2147483647", 1, "89"},
        {"-2147483648", -1, "1"},
        {"99999999999", 0, "99999999999"},
    };
    for (const Step& step : steps) {
        panel.Type(Field::Alfa, step.typed);
        if (step.direction)
            panel.StepAngle(Field::Alfa, step.direction);
        else
            panel.LeaveAngle(Field::Alfa);
        EXPECT_EQ(panel.Text(Field::Alfa), step.after) << step.typed << " " << step.direction;
        EXPECT_EQ(panel.Message(), "") << step.typed;
    }
}

TEST(PagePanel, AnAngleRedrawsOnlyWhenItsTextChanges)
{
    PagePanel panel;
    panel.Type(Field::Alfa, "20");
    EXPECT_FALSE(panel.Redrawn());
    // Before "Start" a new angle draws what "Start" would.
    panel.Type(Field::Alfa, "35");
    EXPECT_TRUE(panel.Redrawn());
    core::OwnedPicture expected(core::kPictureWidth, core::kPictureHeight);
    core::Inputs inputs;
    inputs.alfa = "35";
    ASSERT_EQ(core::DrawAsTyped(expected, inputs, {}), "");
    EXPECT_TRUE(Bytes(panel.Plotter()) == Bytes(expected));
    // Leaving a field in range changes nothing, so draws nothing.
    panel.LeaveAngle(Field::Alfa);
    EXPECT_FALSE(panel.Redrawn());
}

TEST(PagePanel, AngleChangeAfterStartKeepsTheWindowStartRead)
{
    // A field changed after "Start" is not read by a turn: the picture is
    // the window "Start" read, at the new angles.
    PagePanel panel;
    panel.Start();
    panel.Type(Field::X1, "-3");
    panel.Type(Field::Beta, "40");
    core::OwnedPicture expected(core::kPictureWidth, core::kPictureHeight);
    core::Inputs inputs;
    inputs.beta = "40";
    ASSERT_EQ(core::DrawAsTyped(expected, inputs, {}), "");
    EXPECT_TRUE(Bytes(panel.Plotter()) == Bytes(expected));
}

TEST(PagePanel, TurnMovesBothAnglesWithinRangeInOneRedraw)
{
    PagePanel panel;
    panel.Start();
    panel.Turn(100, -3);
    EXPECT_EQ(panel.Text(Field::Alfa), "89");
    EXPECT_EQ(panel.Text(Field::Beta), "27");
    EXPECT_TRUE(panel.Redrawn());
    panel.Turn(5, 0); // at the limit already: nothing changes
    EXPECT_FALSE(panel.Redrawn());
    panel.Type(Field::Alfa, "zz"); // reads as 1, and stays when held at 1
    panel.Turn(-4, 0);
    EXPECT_EQ(panel.Text(Field::Alfa), "zz");
    EXPECT_FALSE(panel.Redrawn());

    core::OwnedPicture expected(core::kPictureWidth, core::kPictureHeight);
    core::Inputs inputs;
    inputs.alfa = "1";
    inputs.beta = "27";
    ASSERT_EQ(core::DrawAsTyped(expected, inputs, {}), "");
    EXPECT_TRUE(Bytes(panel.Plotter()) == Bytes(expected));
}

TEST(PagePanel, SvgOnlyOfTheWholeDrawingOfTheInputs)
{
    PagePanel panel;
    const auto blank = panel.Svg(false);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->find("<path"), std::string::npos);

    panel.Type(Field::Alfa, "35");
    const auto drawn = panel.Svg(false);
    ASSERT_TRUE(drawn);
    // The same text as a picture drawn with its polylines recorded.
    core::OwnedPicture again(core::kPictureWidth, core::kPictureHeight);
    PolylineRecorder recorder;
    again.Observer = &recorder;
    core::Inputs inputs;
    inputs.alfa = "35";
    ASSERT_EQ(core::DrawAsTyped(again, inputs, {core::DrawingPath::Exact}), "");
    again.Observer = nullptr;
    EXPECT_EQ(*drawn, SvgText(VectorPictureOf(again, recorder)));

    // A field left with a new window the picture was not drawn in.
    panel.Type(Field::X2, "2");
    panel.LeaveField();
    EXPECT_FALSE(panel.Svg(false));
    panel.Start();
    EXPECT_TRUE(panel.Svg(false));
    // A drawing an error cut short.
    panel.Type(Field::Alfa, "0");
    EXPECT_EQ(panel.Message(), ZeroDivideReport());
    EXPECT_FALSE(panel.Svg(false));
}

// The canvas's bytes are kept from one redraw to the next and only the box
// the drawings touched is cleared and converted again: after every kind of
// redraw they must be the whole bitmap's, the bitmap must be what a whole
// clear and drawing make, and the box said to have changed must hold every
// change.
TEST(PagePanel, CanvasBytesFollowEveryRedraw)
{
    PagePanel panel;
    const core::TBitmap& bitmap = const_cast<core::Plotter&>(panel.Plotter()).Bitmap();
    auto whole = [&bitmap] {
        std::vector<std::uint8_t> rgba;
        for (int row = 0; row < bitmap.Height(); ++row)
            for (int column = 0; column < bitmap.Width(); ++column) {
                const core::TRgb pixel = PixelAt(bitmap, column, row);
                rgba.insert(rgba.end(), {pixel.red, pixel.green, pixel.blue, 255});
            }
        return rgba;
    };
    auto pixels = [&bitmap] {
        return std::vector<std::uint8_t>(bitmap.Pixels(),
                                         bitmap.Pixels() + bitmap.BytesPerLine() * bitmap.Height());
    };
    // The same drawing on a picture cleared whole, as the windows make it.
    auto fresh = [&panel] {
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        picture.X1 = panel.Plotter().X1;
        picture.X2 = panel.Plotter().X2;
        picture.Y1 = panel.Plotter().Y1;
        picture.ClearImage(255, 255, 255);
        try {
            core::DrawSurface(picture, rt::SpinValue(panel.Text(Field::Alfa), core::kAngleMinimum),
                              rt::SpinValue(panel.Text(Field::Beta), core::kAngleMinimum));
        } catch (const std::exception&) {
        }
        const core::TBitmap& b = picture.Bitmap();
        return std::vector<std::uint8_t>(b.Pixels(), b.Pixels() + b.BytesPerLine() * b.Height());
    };
    std::vector<std::uint8_t> before = panel.Rgba(false);
    EXPECT_EQ(before, whole());
    const int width = core::kPictureWidth;
    auto check = [&](const std::string& what) {
        if (panel.Redrawn()) {
            EXPECT_TRUE(pixels() == fresh()) << what;
        }
        const std::vector<std::uint8_t> now = panel.Rgba(false);
        EXPECT_TRUE(now == whole()) << what;
        const PixelBox changed = panel.Changed();
        int outside = 0;
        for (int row = 0; row < core::kPictureHeight; ++row)
            for (int column = 0; column < width; ++column) {
                const bool in = column >= changed.left && column < changed.right && row >= changed.top &&
                                row < changed.bottom;
                const std::size_t at = (std::size_t(row) * width + column) * 4;
                outside += !in && !std::equal(now.begin() + at, now.begin() + at + 4, before.begin() + at);
            }
        EXPECT_EQ(outside, 0) << what << ": pixels changed outside " << changed.left << "," << changed.top
                              << ".." << changed.right << "," << changed.bottom;
        before = now;
    };
    auto window = [&panel](const char* x1, const char* x2, const char* y1) {
        panel.Type(Field::X1, x1);
        panel.Type(Field::X2, x2);
        panel.Type(Field::Y1, y1);
        panel.LeaveField();
        panel.Start();
    };
    panel.Start();
    check("Start");
    // Turning shrinks and grows the drawing's box and moves it about.
    for (const auto& [dx, dy] : {std::pair{7, -4}, std::pair{40, 30}, std::pair{-80, 0}, std::pair{0, -60},
                                 std::pair{88, 88}, std::pair{-88, -88}}) {
        panel.Turn(dx, dy);
        check("turn " + std::to_string(dx) + "," + std::to_string(dy));
    }
    window("-0.2", "0.2", "-0.2");
    check("zoomed in: points outside the picture");
    panel.Turn(5, 5);
    check("zoomed in, turned");
    window("-10", "10", "-10");
    check("far");
    window("1", "-1", "-1");
    check("mirrored");
    window("-1", "-1", "-1"); // equal x: cleared, nothing drawn
    EXPECT_EQ(panel.Message(), ZeroDivideReport());
    check("cleared by an error");
    window("-1", "1", "-1");
    check("drawn again after the error");
    panel.Type(Field::Alfa, "0"); // an error cuts the drawing short
    EXPECT_EQ(panel.Message(), ZeroDivideReport());
    check("cut short");
    panel.Type(Field::Alfa, "30");
    check("whole again");
    (void)panel.Rgba(true);
    check("axes hidden again");
}

// The view's visibility choice: kept before "Start" without a drawing,
// then every drawing takes it; a change redraws at the angles last drawn,
// also when that drawing ended in an error, and the SVG carries it.
TEST(PagePanel, VisibilityIsKeptAndRedrawsAtTheAnglesLastDrawn)
{
    auto drawn = [](const char* alfa, core::Visibility visibility) {
        core::OwnedPicture picture(core::kPictureWidth, core::kPictureHeight);
        core::Inputs inputs;
        inputs.alfa = alfa;
        core::DrawingOptions options;
        options.visibility = visibility;
        core::DrawAsTyped(picture, inputs, options);
        return Bytes(picture);
    };
    PagePanel panel;
    const std::vector<std::uint8_t> white = Bytes(panel.Plotter());
    panel.SetVisibility(core::Visibility::HiddenDashed);
    EXPECT_FALSE(panel.Redrawn());
    EXPECT_EQ(panel.Visibility(), core::Visibility::HiddenDashed);
    EXPECT_TRUE(Bytes(panel.Plotter()) == white);

    panel.Start();
    EXPECT_TRUE(Bytes(panel.Plotter()) == drawn("20", core::Visibility::HiddenDashed));
    panel.Type(Field::Alfa, "35");
    EXPECT_TRUE(Bytes(panel.Plotter()) == drawn("35", core::Visibility::HiddenDashed));
    const auto dashed = panel.Svg(false);
    ASSERT_TRUE(dashed);
    EXPECT_NE(dashed->find("stroke-dasharray"), std::string::npos);

    panel.SetVisibility(core::Visibility::HiddenRemoved);
    EXPECT_TRUE(panel.Redrawn());
    EXPECT_EQ(panel.Message(), "");
    EXPECT_TRUE(Bytes(panel.Plotter()) == drawn("35", core::Visibility::HiddenRemoved));
    const std::vector<std::uint8_t>& rgba = panel.Rgba(false);
    const core::TRgb pixel = PixelAt(const_cast<core::Plotter&>(panel.Plotter()).Bitmap(), 250, 250);
    const std::size_t at = (std::size_t(250) * core::kPictureWidth + 250) * 4;
    EXPECT_EQ((core::TRgb{rgba[at], rgba[at + 1], rgba[at + 2]}), pixel);

    // The same choice again draws nothing.
    panel.SetVisibility(core::Visibility::HiddenRemoved);
    EXPECT_FALSE(panel.Redrawn());

    panel.SetVisibility(core::Visibility::SeeThrough);
    EXPECT_TRUE(Bytes(panel.Plotter()) == drawn("35", core::Visibility::SeeThrough));
    const auto seeThrough = panel.Svg(false);
    ASSERT_TRUE(seeThrough);
    EXPECT_EQ(seeThrough->find("stroke-dasharray"), std::string::npos);

    // After a drawing that an error cut short, the choice draws again at
    // its angles and reports the same error.
    panel.Type(Field::Alfa, "0");
    EXPECT_EQ(panel.Message(), ZeroDivideReport());
    panel.SetVisibility(core::Visibility::HiddenDashed);
    EXPECT_TRUE(panel.Redrawn());
    EXPECT_EQ(panel.Message(), ZeroDivideReport());
    EXPECT_TRUE(Bytes(panel.Plotter()) == drawn("0", core::Visibility::HiddenDashed));
}

TEST(PagePanel, AxesAreDrawnOverACopy)
{
    PagePanel panel;
    panel.Start();
    const std::vector<std::uint8_t> plain = panel.Rgba(false);
    const std::vector<std::uint8_t> withAxes = panel.Rgba(true);
    EXPECT_NE(plain, withAxes);
    EXPECT_EQ(panel.Rgba(false), plain);

    // The figure states the upper y the drawing derived, also when no field
    // was left before "Start" (the text read then is the design "1").
    PagePanel left;
    left.LeaveField();
    left.Start();
    EXPECT_EQ(left.Rgba(false), plain);
    EXPECT_EQ(left.Rgba(true), withAxes);
}

} // namespace
