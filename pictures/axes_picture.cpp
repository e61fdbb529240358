#include "pictures/axes_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// The glyphs the labels use, seven rows of five pixels, the top row first
// and the leftmost pixel in the highest of five bits.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {'x', {0x00, 0x00, 0x11, 0x0a, 0x04, 0x0a, 0x11}}, {'y', {0x00, 0x00, 0x11, 0x11, 0x0f, 0x01, 0x0e}},
    {'z', {0x00, 0x00, 0x1f, 0x02, 0x04, 0x08, 0x1f}}, {'\xb0', {0x0c, 0x12, 0x12, 0x0c, 0x00, 0x00, 0x00}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};
constexpr int kAdvance = 6;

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
    if (!(v > -1e6))
        return -1000000;
    return static_cast<int>(std::floor(std::min(v, 1e6)));
}

void Put(core::TBitmap& bitmap, int x, int y, core::TRgb c)
{
    if (x >= 0 && x < bitmap.Width() && y >= 0 && y < bitmap.Height())
        core::StorePixel(bitmap.ScanLine(y), static_cast<std::size_t>(x), c.red, c.green, c.blue);
}

void Text(core::TBitmap& bitmap, const AxesLabel& label)
{
    int left = Pixel(label.at.x);
    if (label.centred)
        left -= static_cast<int>(label.text.size()) * kAdvance / 2;
    const int top = Pixel(label.at.y) - 7;
    // The rim first, then the glyphs over it.
    for (const bool rim : {true, false}) {
        int x0 = left;
        for (const char c : label.text) {
            const Glyph* g = GlyphOf(c);
            for (int r = 0; g && r < 7; ++r)
                for (int col = 0; col < 5; ++col) {
                    if (!(g->rows[r] >> (4 - col) & 1))
                        continue;
                    if (!rim) {
                        Put(bitmap, x0 + col, top + r, kAxesColour);
                        continue;
                    }
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            Put(bitmap, x0 + col + dx, top + r + dy, {255, 255, 255});
                }
            x0 += kAdvance;
        }
    }
}

} // namespace

void DrawAxes(core::TBitmap& bitmap, const AxesFigure& figure)
{
    if (!figure.valid)
        return;
    core::TCanvas& canvas = bitmap.Canvas();
    const core::TPen kept = canvas.Pen;
    canvas.Pen.Color =
        static_cast<core::TColor>(kAxesColour.red) + 256u * kAxesColour.green + 65536u * kAxesColour.blue;
    canvas.Pen.Width = 2;
    const int ox = Pixel(figure.origin.x);
    const int oy = Pixel(figure.origin.y);
    for (int k = 0; k < 3; ++k) {
        const int ex = Pixel(figure.ends[k].x);
        const int ey = Pixel(figure.ends[k].y);
        canvas.MoveTo(ox, oy);
        canvas.LineTo(ex, ey);
        for (const AxesPoint& head : figure.heads[k]) {
            canvas.MoveTo(ex, ey);
            canvas.LineTo(Pixel(head.x), Pixel(head.y));
        }
    }
    canvas.Pen = kept;
    for (const AxesLabel& label : figure.labels)
        Text(bitmap, label);
}
