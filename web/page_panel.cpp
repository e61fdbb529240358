#include "web/page_panel.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "pictures/shown_picture.h"

namespace web {

namespace {

// One row of the bitmap as red, green, blue, opaque alpha.  The bitmap's
// byte order (blue, green, red) is checked against core::LoadPixel by the
// tests; it is written out here so that four pixels take one shuffle.
void ToRgba(const std::uint8_t* line, int width, std::uint8_t* out)
{
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    const Bytes opaque = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    int column = 0;
    // Sixteen bytes are read for every four pixels (twelve): stop while
    // they lie within the row.
    for (; 3 * column + 16 <= 3 * width; column += 4) {
        Bytes in;
        std::memcpy(&in, line + 3 * column, sizeof in);
        // One operand: a single byte shuffle, the alpha put in after.
        const Bytes pixels =
            __builtin_shufflevector(in, in, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1) | opaque;
        std::memcpy(out + 4 * column, &pixels, sizeof pixels);
    }
    for (; column < width; ++column) {
        const std::uint8_t* in = line + 3 * column;
        std::uint8_t* pixel = out + 4 * column;
        pixel[0] = in[2];
        pixel[1] = in[1];
        pixel[2] = in[0];
        pixel[3] = 255;
    }
}

bool IsEmpty(const PixelBox& box) { return box.left >= box.right || box.top >= box.bottom; }

PixelBox Union(const PixelBox& a, const PixelBox& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

PagePanel::PagePanel()
    : picture_(core::kPictureWidth, core::kPictureHeight),
      model_((picture_.ClearImage(255, 255, 255), picture_), true)
{
}

template <class Event>
void PagePanel::Handle(Event event)
{
    redrawn_ = false;
    refused_ = false;
    Reported(message_, [&] {
        const core::Outcome outcome = event();
        redrawn_ = outcome.redrawn;
        refused_ = outcome.beep;
        message_.assign(outcome.report);
    });
}

void PagePanel::Type(Field field, const std::string& text)
{
    Handle([&] { return model_.Type(field, text); });
}
void PagePanel::LeaveField()
{
    Handle([&] { return model_.LeaveField(); });
}
void PagePanel::LeaveAngle(Field angle)
{
    Handle([&] { return model_.LeaveAngle(angle); });
}
void PagePanel::StepAngle(Field angle, int direction)
{
    Handle([&] { return model_.StepAngle(angle, direction); });
}
void PagePanel::Start()
{
    Handle([&] { return model_.Start(); });
}
void PagePanel::SetVisibility(core::Visibility visibility)
{
    Handle([&] { return model_.SetVisibility(visibility); });
}
void PagePanel::Turn(int dx, int dy)
{
    Handle([&] { return model_.Turn(dx, dy); });
}
void PagePanel::SetAngles(int alfa, int beta)
{
    Handle([&] { return model_.SetAngles(alfa, beta); });
}
void PagePanel::Zoom(int notches, double column, double row)
{
    Handle([&] { return model_.Zoom(notches, column, row); });
}
void PagePanel::Pan(int dx, int dy)
{
    Handle([&] { return model_.Pan(dx, dy); });
}
void PagePanel::ResetView()
{
    Handle([&] { return model_.ResetView(); });
}

const std::vector<std::uint8_t>& PagePanel::Rgba(bool axes)
{
    const core::TBitmap* bitmap = &picture_.Bitmap();
    core::TBitmap withAxes;
    // Over a copy: the figure is never drawn into the picture itself.
    if (axes) {
        ShownRaster(model_, axes, 1, withAxes);
        bitmap = &withAxes;
    }
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const PixelBox all{0, 0, width, height};
    const bool whole = rgba_.size() != std::size_t(width) * height * 4 || axes || axesShown_;
    axesShown_ = axes;
    rgba_.resize(std::size_t(width) * height * 4);
    // Outside both boxes the picture was white and still is.
    changed_ = whole ? all : Union(shownBox_, model_.DrawnBox());
    shownBox_ = whole ? all : model_.DrawnBox();
    if (IsEmpty(changed_))
        return rgba_;
    for (int row = changed_.top; row < changed_.bottom; ++row)
        ToRgba(bitmap->Pixels() + row * bitmap->BytesPerLine() + core::kBytesPerPixel * changed_.left,
               changed_.right - changed_.left, rgba_.data() + (std::size_t(row) * width + changed_.left) * 4);
    return rgba_;
}

std::optional<std::string> PagePanel::Svg(bool axes) const
{
    const std::optional<VectorPicture> picture = ShownVector(model_, axes);
    if (!picture)
        return std::nullopt;
    return SvgText(*picture);
}

} // namespace web
