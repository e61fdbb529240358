// The vector files and the axes figure under a user's locale with a decimal
// comma: the windows write them after Qt has set that locale, and they must
// be the same bytes as in the C locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_fixture.h"
#include "pictures/axes_figure.h"
#include "pictures/axes_picture.h"
#include "pictures/vector_picture.h"
#include "tests/support/locale_scope.h"

namespace {

struct Outputs {
    std::string svg;
    std::string pdf;
    std::vector<std::string> labels;
    std::vector<std::uint8_t> axesPixels;
    bool operator==(const Outputs&) const = default;
};

// Everything the files and the axes figure hold for one window; the
// mirrored and wide windows put pen lines between pixels and angles past
// 100 degrees into the texts.
Outputs OutputsOf(double x1, double x2, double y1, double alfa, double beta)
{
    Outputs out;
    DrawnPicture drawn(x1, x2, y1, alfa, beta);
    const VectorPicture vector = VectorPictureOf(*drawn.picture, drawn.recorder);
    out.svg = SvgText(vector);
    out.pdf = PdfBytes(vector);
    const AxesFigure figure = AxesFigureOf(*drawn.picture);
    for (const AxesLabel& label : figure.labels)
        out.labels.push_back(label.text);
    core::TBitmap& bitmap = drawn.picture->Bitmap();
    DrawAxes(bitmap, figure);
    for (int row = 0; row < bitmap.Height(); ++row)
        out.axesPixels.insert(out.axesPixels.end(), bitmap.ScanLine(row),
                              bitmap.ScanLine(row) + 3 * bitmap.Width());
    return out;
}

// Where two files part, with a little of each around it; empty when equal.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "";
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const std::size_t from = i < 20 ? 0 : i - 20;
    return "at byte " + std::to_string(i) + ": \"" + a.substr(from, 40) + "\" against \"" +
           b.substr(from, 40) + "\"";
}

TEST(NumbersInEveryLocale, VectorFilesAndAxesFigureAreTheCLocalesBytes)
{
    const struct {
        double x1, x2, y1, alfa, beta;
    } windows[] = {{-1, 1, -1, 20, 30}, {1, -1, 1, 135, 60}, {-10, 10, -10, 250, 80}};
    for (const auto& w : windows) {
        const Outputs inC = OutputsOf(w.x1, w.x2, w.y1, w.alfa, w.beta);
        // The texts a locale would change are there to be changed.
        ASSERT_NE(inC.svg.find(".5 "), std::string::npos);
        ASSERT_NE(inC.pdf.find("0.7843 0.0000 0.0000 RG"), std::string::npos);
        ASSERT_NE(inC.labels[0].find('.'), std::string::npos);
        for (const char* name : kCommaLocales) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(w.alfa));
            ScopedLocale locale(name);
            ASSERT_TRUE(locale.SetWithComma()) << name << " is missing (Debian's locales-all)";
            const Outputs there = OutputsOf(w.x1, w.x2, w.y1, w.alfa, w.beta);
            EXPECT_EQ(FirstDifference(there.svg, inC.svg), "");
            EXPECT_EQ(FirstDifference(there.pdf, inC.pdf), "");
            EXPECT_EQ(there.labels, inC.labels);
            EXPECT_TRUE(there.axesPixels == inC.axesPixels) << "the axes figure's pixels differ";
        }
    }
}

} // namespace
