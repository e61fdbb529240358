#include "web/page_panel.h"

#include <algorithm>
#include <exception>
#include <new>

#include "core/surface.h"
#include "pictures/axes_figure.h"
#include "pictures/axes_picture.h"
#include "pictures/vector_picture.h"
#include "runtime/number_text.h"

namespace web {

namespace {

bool IsAngle(Field field) { return field == Field::Alfa || field == Field::Beta; }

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
}

const std::string& PagePanel::Text(Field field) const { return texts_[static_cast<int>(field)]; }

template <class Body>
void PagePanel::Guard(Body body)
{
    message_.clear();
    redrawn_ = false;
    try {
        body();
    } catch (const std::bad_alloc&) {
        message_ = "Out of memory.";
    } catch (const std::exception& e) {
        message_ = std::string(e.what()) + ".";
    } catch (...) {
        message_ = "Unknown error.";
    }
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
    texts_[static_cast<int>(field)] = text;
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
        const auto value = rt::WholeNumber(Text(angle));
        if (!value)
            return;
        const int kept = std::clamp<int>(*value, core::kAngleMinimum, core::kAngleMaximum);
        if (kept != *value)
            SetAngleText(angle, std::to_string(kept));
    });
}

void PagePanel::StepAngle(Field angle, int direction)
{
    Guard([&] {
        // 64 bits: the value may be near the ends of int.
        const long long next = static_cast<long long>(rt::SpinValue(Text(angle), core::kAngleMinimum)) +
                               static_cast<long long>(direction) * core::kAngleIncrement;
        SetAngleText(angle,
                     std::to_string(std::clamp<long long>(next, core::kAngleMinimum, core::kAngleMaximum)));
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
            return static_cast<int>(std::clamp<long long>(static_cast<long long>(value) + delta,
                                                          core::kAngleMinimum, core::kAngleMaximum));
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
    picture_.ClearImage(255, 255, 255);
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
    picture_.ClearImage(255, 255, 255);
    Draw(angles.alfa, angles.beta);
}

void PagePanel::Draw(double alfa, double beta)
{
    redrawn_ = true;
    drawn_ = DrawnView{picture_.X1, picture_.X2, picture_.Y1, {alfa, beta}, false};
    core::DrawSurface(picture_, alfa, beta);
    drawn_->complete = true;
}

const std::vector<std::uint8_t>& PagePanel::Rgba(bool axes)
{
    const core::TBitmap* bitmap = &picture_.Bitmap();
    core::TBitmap withAxes;
    if (axes) {
        // Over a copy: the figure is never drawn into the picture itself.
        core::Enlarge(*bitmap, 1, withAxes);
        DrawAxes(withAxes, AxesFigureOf(picture_));
        bitmap = &withAxes;
    }
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    rgba_.resize(static_cast<std::size_t>(width) * height * 4);
    std::uint8_t* out = rgba_.data();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* line = bitmap->Pixels() + row * bitmap->BytesPerLine();
        for (int column = 0; column < width; ++column) {
            const core::TRgb pixel = core::LoadPixel(line, column);
            *out++ = pixel.red;
            *out++ = pixel.green;
            *out++ = pixel.blue;
            *out++ = 255;
        }
    }
    return rgba_;
}

std::optional<std::string> PagePanel::Svg() const
{
    // Before any drawing the picture is white: a page with no path.
    if (!drawn_)
        return SvgText(VectorPicture{core::kPictureWidth, core::kPictureHeight, {}});
    if (!drawn_->complete || drawn_->x1 != picture_.X1 || drawn_->x2 != picture_.X2 ||
        drawn_->y1 != picture_.Y1)
        return std::nullopt;
    // The segments are not kept by the drawing shown: it is drawn again from
    // its inputs, with its polylines recorded, into a picture of its own.
    core::OwnedPicture again(core::kPictureWidth, core::kPictureHeight);
    again.X1 = drawn_->x1;
    again.X2 = drawn_->x2;
    again.Y1 = drawn_->y1;
    again.ClearImage(255, 255, 255);
    PolylineRecorder recorder;
    again.Observer = &recorder;
    try {
        core::DrawSurface(again, drawn_->angles.alfa, drawn_->angles.beta);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    again.Observer = nullptr;
    return SvgText(VectorPictureOf(again, recorder));
}

} // namespace web
