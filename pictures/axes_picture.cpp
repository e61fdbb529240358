/*
 * Turns a laid-out AxesFigure into marks, either as pixels in a bitmap or as paths in a vector
 * picture. Both routes take their strokes from AxesStrokes, their label boxes from HaloOf and
 * their lit pixels from ForEachTextPixel, so the two outputs agree. Lines come first, then halos,
 * then text, because later marks cover earlier ones. No layout happens here: each label arrives
 * with its corner and text, and an invalid figure leaves the target untouched.
 */
#include "pictures/axes_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The glyphs the labels use, seven rows of five pixels, the top row first
// and the leftmost pixel in the highest of five bits.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
// Searched from the front by GlyphOf. A character that labels start to use needs an entry here, or
// its cell stays blank.
constexpr Glyph kFont[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}}, {'y', {0x00, 0x00, 0x11, 0x11, 0x0f, 0x01, 0x0e}},
    {'z', {0x00, 0x00, 0x1f, 0x02, 0x04, 0x08, 0x1f}}, {'\xb0', {0x0c, 0x12, 0x12, 0x0c, 0x00, 0x00, 0x00}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1f, 0x04, 0x04, 0x00}},
    {'a', {0x00, 0x00, 0x0e, 0x01, 0x0f, 0x11, 0x0f}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1e}},
    {'e', {0x00, 0x00, 0x0e, 0x11, 0x1f, 0x10, 0x0e}}, {'f', {0x06, 0x09, 0x08, 0x1c, 0x08, 0x08, 0x08}},
    {'l', {0x0c, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}}, {'t', {0x08, 0x08, 0x1c, 0x08, 0x08, 0x09, 0x06}},
};

const Glyph* GlyphOf(char c)
{
    for (const Glyph& g : kFont)
        if (g.c == c)
            return &g;
    return nullptr;
}

// A pixel position from the figure's plain doubles: far-away points are
// brought within a range the pen clips safely.
int Pixel(double v)
{
    // The test is negated so that a NaN, which fails every comparison, also ends up at the lower
    // bound instead of reaching the cast.
    if (!(v > -1e6))
        return -1000000;
    // Capping before the cast keeps the value within int, where a larger double would be
    // undefined. floor, unlike a plain cast, keeps the step even across zero: -0.5 becomes -1, not
    // 0.
    return static_cast<int>(std::floor(std::min(v, 1e6)));
}

// Clips pixel by pixel, so Fill and the text may reach over the picture's edge without writing
// outside a scan line.
void Put(core::TBitmap& bitmap, int x, int y, core::TRgb c)
{
    if (x >= 0 && x < bitmap.Width() && y >= 0 && y < bitmap.Height())
        core::StorePixel(bitmap.ScanLine(y), static_cast<std::size_t>(x), c.red, c.green, c.blue);
}

// The box's right and bottom are exclusive: left 3 and right 5 fill columns 3 and 4.
void Fill(core::TBitmap& bitmap, const PixelBox& box, core::TRgb c)
{
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            Put(bitmap, x, y, c);
}

} // namespace

// Calls f(x, y) for each lit pixel, row by row within a glyph.
template <class F>
void ForEachTextPixel(const AxesLabel& label, F&& f)
{
    int x0 = label.left;
    for (const char c : label.text) {
        const Glyph* g = GlyphOf(c);
        // An unknown character gives a null g, which skips the loop, yet x0 still advances. Column
        // 0 is bit 4: the top row of '1' is 0x04, so only column 2 is lit.
        for (int r = 0; g && r < kAxesGlyphHeight; ++r)
            for (int col = 0; col < 5; ++col)
                if (g->rows[r] >> (4 - col) & 1)
                    f(x0 + col, label.top + r);
        x0 += kAxesGlyphAdvance;
    }
}

void DrawAxes(core::TBitmap& bitmap, const AxesFigure& figure)
{
    if (!figure.valid)
        return;
    core::TCanvas& canvas = bitmap.Canvas();
    // The pen belongs to the bitmap's canvas, so the caller's settings are put back after the
    // strokes.
    const core::TPen kept = canvas.Pen;
    // The colour is packed with red in the lowest byte and blue in the third: 0, 0, 255 gives 255
    // * 65536 = 16711680.
    canvas.Pen.Color =
        static_cast<core::TColor>(kAxesColour.red) + 256u * kAxesColour.green + 65536u * kAxesColour.blue;
    canvas.Pen.Width = 2;
    for (const auto& stroke : AxesStrokes(figure)) {
        canvas.MoveTo(Pixel(stroke[0].x), Pixel(stroke[0].y));
        canvas.LineTo(Pixel(stroke[1].x), Pixel(stroke[1].y));
    }
    canvas.Pen = kept;
    // Every halo before any text: the view's two lines touch.
    for (const AxesLabel& label : figure.labels)
        Fill(bitmap, HaloOf(label), kAxesHalo);
    for (const AxesLabel& label : figure.labels)
        ForEachTextPixel(label, [&bitmap](int x, int y) { Put(bitmap, x, y, kAxesColour); });
}

void AddAxesPaths(VectorPicture& picture, const AxesFigure& figure)
{
    if (!figure.valid)
        return;
    VectorPath lines{kAxesColour, 2, {}, {}};
    // Rounded with Pixel like the raster's strokes, so both start and end on the same whole
    // coordinates.
    for (const auto& stroke : AxesStrokes(figure))
        lines.runs.push_back({VectorPoint{double(Pixel(stroke[0].x)), double(Pixel(stroke[0].y))},
                              VectorPoint{double(Pixel(stroke[1].x)), double(Pixel(stroke[1].y))}});
    picture.paths.push_back(std::move(lines));
    // Halos and glyphs as rows of pixels: one-pixel lines with square caps
    // cover each row's first to last pixel, as in the raster.
    VectorPath halos{kAxesHalo, 1, {}, {}};
    for (const AxesLabel& label : figure.labels) {
        const PixelBox box = HaloOf(label);
        for (int y = box.top; y < box.bottom; ++y)
            halos.runs.push_back(
                {VectorPoint{double(box.left), double(y)}, VectorPoint{double(box.right - 1), double(y)}});
    }
    picture.paths.push_back(std::move(halos));
    VectorPath text{kAxesColour, 1, {}, {}};
    for (const AxesLabel& label : figure.labels) {
        std::vector<std::pair<int, int>> pixels;
        // Stored as (y, x) so that the sort below orders by row first and then by column, which
        // puts neighbours in a row next to each other.
        ForEachTextPixel(label, [&pixels](int x, int y) { pixels.emplace_back(y, x); });
        std::sort(pixels.begin(), pixels.end());
        for (std::size_t i = 0; i < pixels.size();) {
            // Extends j while the next pixel is in the same row and directly to the right. The
            // bottom row of '1', 0x0e, lights columns 1 to 3 and becomes one run instead of three.
            std::size_t j = i;
            while (j + 1 < pixels.size() && pixels[j + 1].first == pixels[i].first &&
                   pixels[j + 1].second == pixels[j].second + 1)
                ++j;
            // A lone pixel as a run a thousandth long: renderers leave out a
            // subpath of no length, caps and all.
            const double stretch = i == j ? 0.001 : 0;
            text.runs.push_back({VectorPoint{pixels[i].second - stretch, double(pixels[i].first)},
                                 VectorPoint{pixels[j].second + stretch, double(pixels[j].first)}});
            i = j + 1;
        }
    }
    picture.paths.push_back(std::move(text));
}
