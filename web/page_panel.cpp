#include "web/page_panel.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "core/surface.h"
#include "pictures/axes_figure.h"
#include "pictures/axes_picture.h"
#include "pictures/vector_picture.h"
#include "runtime/number_text.h"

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

bool IsAngle(Field field) { return field == Field::Alfa || field == Field::Beta; }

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

PagePanel::PagePanel() : picture_(core::kPictureWidth, core::kPictureHeight)
{
    const core::Inputs design;
    texts_ = {design.x1,
              design.x2,
              design.y1,
              std::to_string(rt::SpinValue(design.alfa, core::kAngleMinimum)),
              std::to_string(rt::SpinValue(design.beta, core::kAngleMinimum)),
              std::string(core::kDesignUpperY)};
    picture_.ClearImage(255, 255, 255);
    drawnBox_ = {};
}

const std::string& PagePanel::Text(Field field) const { return texts_[static_cast<int>(field)]; }

template <class Body>
void PagePanel::Guard(Body body)
{
    redrawn_ = false;
    Reported(message_, body);
}

core::Inputs PagePanel::Texts() const
{
    core::Inputs inputs;
    inputs.x1 = Text(Field::X1);
    inputs.x2 = Text(Field::X2);
    inputs.y1 = Text(Field::Y1);
    inputs.alfa = Text(Field::Alfa);
    inputs.beta = Text(Field::Beta);
    return inputs;
}

void PagePanel::Type(Field field, const std::string& text)
{
    if (field == Field::UpperY)
        return;
    if (IsAngle(field)) {
        Guard([&] { SetAngleText(field, text); });
        return;
    }
    Guard([&] { texts_[static_cast<int>(field)] = text; });
}

void PagePanel::SetAngleText(Field angle, const std::string& text)
{
    std::string& current = texts_[static_cast<int>(angle)];
    if (current == text)
        return;
    current = text;
    ChangeView();
}

void PagePanel::LeaveField()
{
    Guard([&] {
        texts_[static_cast<int>(Field::UpperY)] =
            core::DeriveUpperY(picture_, Texts(), core::kPictureWidth, core::kPictureHeight);
    });
}

void PagePanel::LeaveAngle(Field angle)
{
    Guard([&] {
        if (const auto bound = rt::SpinIntoRange(Text(angle), core::kAngleMinimum, core::kAngleMaximum))
            SetAngleText(angle, std::to_string(*bound));
    });
}

void PagePanel::StepAngle(Field angle, int direction)
{
    Guard([&] {
        SetAngleText(angle, std::to_string(rt::SpinStep(rt::SpinValue(Text(angle), core::kAngleMinimum),
                                                        std::int64_t{direction} * core::kAngleIncrement,
                                                        core::kAngleMinimum, core::kAngleMaximum)));
    });
}

void PagePanel::Turn(int dx, int dy)
{
    Guard([&] {
        // As the arrows would set them: the value read, moved, kept in range.
        auto turned = [this](Field angle, int delta) {
            const int value = rt::SpinValue(Text(angle), core::kAngleMinimum);
            if (delta == 0)
                return value;
            return rt::SpinStep(value, delta, core::kAngleMinimum, core::kAngleMaximum);
        };
        SetAnglesUnguarded(turned(Field::Alfa, dx), turned(Field::Beta, dy));
    });
}

void PagePanel::SetAngles(int alfa, int beta)
{
    Guard([&] { SetAnglesUnguarded(alfa, beta); });
}

void PagePanel::SetAnglesUnguarded(int alfa, int beta)
{
    bool changed = false;
    for (const auto& [angle, value] : {std::pair{Field::Alfa, alfa}, std::pair{Field::Beta, beta}}) {
        if (rt::SpinValue(Text(angle), core::kAngleMinimum) == value)
            continue;
        texts_[static_cast<int>(angle)] = std::to_string(value);
        changed = true;
    }
    if (changed)
        ChangeView();
}

void PagePanel::SetVisibility(core::Visibility visibility)
{
    Guard([&] {
        if (options_.visibility == visibility)
            return;
        options_.visibility = visibility;
        // Nothing drawn yet: the first drawing takes the choice.
        if (!drawn_)
            return;
        ClearPicture();
        Draw(drawn_->angles.alfa, drawn_->angles.beta);
    });
}

void PagePanel::Start()
{
    Guard([&] { Construction(); });
}

void PagePanel::Construction()
{
    // A drawing command, even when reading the fields ends it.
    redrawn_ = true;
    const core::ViewAngles angles = core::ReadInputs(picture_, Texts(), Text(Field::UpperY));
    parametersRead_ = true;
    ClearPicture();
    Draw(angles.alfa, angles.beta);
}

void PagePanel::ChangeView()
{
    // Until "Start" has read the inputs there is no world window: a turn
    // then draws what "Start" would.
    if (!parametersRead_) {
        Construction();
        return;
    }
    const core::ViewAngles angles{static_cast<double>(rt::SpinValue(Text(Field::Alfa), core::kAngleMinimum)),
                                  static_cast<double>(rt::SpinValue(Text(Field::Beta), core::kAngleMinimum))};
    ClearPicture();
    Draw(angles.alfa, angles.beta);
}

// What ClearImage does to the picture, on the part that is not white.
void PagePanel::ClearPicture()
{
    core::TBitmap& bitmap = picture_.Bitmap();
    std::uint8_t* pixels = bitmap.ScanLine(0);
    const std::size_t bytes =
        core::kBytesPerPixel * static_cast<std::size_t>(drawnBox_.right - drawnBox_.left);
    for (int row = drawnBox_.top; row < drawnBox_.bottom; ++row)
        std::memset(pixels + row * bitmap.BytesPerLine() + core::kBytesPerPixel * drawnBox_.left, 255, bytes);
    drawnBox_ = {};
}

void PagePanel::Draw(double alfa, double beta)
{
    redrawn_ = true;
    drawn_ = DrawnView{picture_.X1, picture_.X2, picture_.Y1, picture_.Y2, {alfa, beta}, false};
    // An error may leave pixels anywhere.
    drawnBox_ = {0, 0, picture_.ImageWidth(), picture_.ImageHeight()};
    PixelBox written;
    core::DrawSurface(picture_, alfa, beta, options_, &written);
    drawnBox_ = written;
    drawn_->complete = true;
    // The drawing derives the upper y afresh; the text read before it may
    // have said otherwise (its design text "1" until a field is left).
    drawn_->y2 = picture_.Y2;
}

const std::vector<std::uint8_t>& PagePanel::Rgba(bool axes)
{
    const core::TBitmap* bitmap = &picture_.Bitmap();
    core::TBitmap withAxes;
    // Over a copy: the figure is never drawn into the picture itself, and
    // never over a picture that an error cut short.  It states the view the
    // picture was drawn with, as the windows' figure does.
    if (axes && drawn_ && drawn_->complete) {
        core::Enlarge(*bitmap, 1, withAxes);
        const AxesView view{drawn_->angles.alfa, drawn_->angles.beta, drawn_->x1,
                            drawn_->x2,          drawn_->y1,          drawn_->y2};
        DrawAxes(withAxes, AxesFigureOf(picture_, view));
        bitmap = &withAxes;
    }
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const PixelBox all{0, 0, width, height};
    const bool whole = rgba_.size() != std::size_t(width) * height * 4 || axes || axesShown_;
    axesShown_ = axes;
    rgba_.resize(std::size_t(width) * height * 4);
    // Outside both boxes the picture was white and still is.
    changed_ = whole ? all : Union(shownBox_, drawnBox_);
    shownBox_ = whole ? all : drawnBox_;
    if (IsEmpty(changed_))
        return rgba_;
    for (int row = changed_.top; row < changed_.bottom; ++row)
        ToRgba(bitmap->Pixels() + row * bitmap->BytesPerLine() + core::kBytesPerPixel * changed_.left,
               changed_.right - changed_.left, rgba_.data() + (std::size_t(row) * width + changed_.left) * 4);
    return rgba_;
}

std::optional<std::string> PagePanel::Svg(bool axes) const
{
    // Before any drawing the picture is white: a page with no path.
    if (!drawn_)
        return SvgText(VectorPicture{core::kPictureWidth, core::kPictureHeight, {}});
    if (!drawn_->complete || drawn_->x1 != picture_.X1 || drawn_->x2 != picture_.X2 ||
        drawn_->y1 != picture_.Y1)
        return std::nullopt;
    std::optional<VectorPicture> picture = RedrawnVectorPicture({core::kPictureWidth,
                                                                 core::kPictureHeight,
                                                                 drawn_->x1,
                                                                 drawn_->x2,
                                                                 drawn_->y1,
                                                                 drawn_->angles.alfa,
                                                                 drawn_->angles.beta,
                                                                 options_});
    if (!picture)
        return std::nullopt;
    // The figure the view shows over the picture, as the windows save it.
    if (axes)
        AddAxesPaths(*picture,
                     AxesFigureOf(picture_, AxesView{drawn_->angles.alfa, drawn_->angles.beta, drawn_->x1,
                                                     drawn_->x2, drawn_->y1, drawn_->y2}));
    return SvgText(*picture);
}

} // namespace web
