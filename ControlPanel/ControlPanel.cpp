#include "ControlPanel.h"

#include <QToolButton>
#include <QWidget>

#include <exception>
#include <utility>

#include "Graph3d_2005/Graph3d.h"
#include "core/inputs.h"
#include "core/surface.h"
#include "runtime/number_text.h"

TControl_Panel* Control_Panel = nullptr;
double Alfa = 0;
double Beta = 0;
bool ParametersRead = false;

namespace {

constexpr int kWindowFontPx = 10;
constexpr int kLabelFontPx = 15;

tk::TStaticText* Label(QWidget* parent, int left, int top, int width, int height, const char* caption)
{
    auto* label = new tk::TStaticText(parent);
    tk::SetBounds(label, left, top, width, height);
    label->SetCaption(caption);
    label->SetFontPixelHeight(kLabelFontPx);
    return label;
}

tk::TEdit* Edit(QWidget* parent, int left, int top, int width, int height, const char* text)
{
    auto* edit = new tk::TEdit(parent);
    tk::SetBounds(edit, left, top, width, height);
    edit->SetText(text);
    return edit;
}

tk::TButton* Button(QWidget* parent, int left, int top, int width, int height, const char* caption)
{
    auto* button = new tk::TButton(parent);
    tk::SetBounds(button, left, top, width, height);
    button->SetCaption(caption);
    return button;
}

tk::TSpinEdit* Spin(QWidget* parent, int left, int top, int width, int height, int value)
{
    auto* spin = new tk::TSpinEdit(parent);
    tk::SetBounds(spin, left, top, width, height);
    spin->SetMinValue(core::kAngleMinimum);
    spin->SetMaxValue(core::kAngleMaximum);
    spin->SetIncrement(core::kAngleIncrement);
    spin->SetValue(value);
    return spin;
}

// A drawing command that an error ends leaves the bitmap cleared or half
// drawn, and nothing would show it: the window system answers exposures from
// the window's own buffer, which keeps the last picture.  So the image is
// repainted when the command is left by an error, before the report shows;
// a command that ends normally repaints it in DrawSurface.
class RepaintOnError {
public:
    RepaintOnError() : pending_(std::uncaught_exceptions()) {}
    ~RepaintOnError()
    {
        if (std::uncaught_exceptions() > pending_ && Draw3D && Draw3D->Image)
            Draw3D->Image->Repaint();
    }
    RepaintOnError(const RepaintOnError&) = delete;
    RepaintOnError& operator=(const RepaintOnError&) = delete;

private:
    int pending_;
};

} // namespace

TControl_Panel::TControl_Panel() = default;

void TControl_Panel::CreateDesign()
{
    SetLeft(42);
    SetTop(86);
    SetWidth(306);
    SetHeight(140);
    SetCaption("Palvoran - Control Panel");
    SetFormFont(kWindowFontPx);

    Start_Button = Button(this, 197, 85, 39, 20, "Start");
    StaticText10 = Label(this, 7, 7, 64, 20, "Projection");
    StaticText14 = Label(this, 167, 7, 39, 20, "Scale");
    StaticText15 = Label(this, 167, 33, 20, 20, "x =");
    StaticText16 = Label(this, 167, 59, 21, 20, "y =");
    const core::Inputs design;
    EditX1 = Edit(this, 193, 33, 40, 21, design.x1.c_str());
    EditX2 = Edit(this, 239, 33, 39, 21, design.x2.c_str());
    EditY1 = Edit(this, 193, 59, 40, 21, design.y1.c_str());
    EditY2 = Edit(this, 239, 59, 39, 21, std::string(core::kDesignUpperY).c_str());
    EditY2->SetEnabled(false);
    Exit_Button = Button(this, 242, 85, 40, 20, "Exit");
    StaticText4 = Label(this, 7, 33, 93, 20, "Horizont. angle");
    StaticText5 = Label(this, 7, 59, 86, 20, "Vertical angle");
    // Values are set before the change handlers are attached, so building
    // the panel draws nothing.
    SpinEditAlfa = Spin(this, 104, 32, 49, 22, rt::SpinValue(design.alfa, core::kAngleMinimum));
    SpinEditBeta = Spin(this, 104, 56, 49, 22, rt::SpinValue(design.beta, core::kAngleMinimum));

    NameForAssistiveTechnology();

    QWidget::setTabOrder(Start_Button, EditX1);
    QWidget::setTabOrder(EditX1, EditX2);
    QWidget::setTabOrder(EditX2, EditY1);
    QWidget::setTabOrder(EditY1, Exit_Button);
    QWidget::setTabOrder(Exit_Button, SpinEditAlfa);
    QWidget::setTabOrder(SpinEditAlfa, SpinEditBeta);
    QWidget::setTabOrder(SpinEditBeta, Start_Button);
    Start_Button->setFocus(Qt::OtherFocusReason);

    Start_Button->OnClick = [this](QObject* s) { Construction(s); };
    Exit_Button->OnClick = [this](QObject* s) { Exit(s); };
    EditX1->OnExit = [this](QObject* s) { SetY2(s); };
    EditX2->OnExit = [this](QObject* s) { SetY2(s); };
    EditY1->OnExit = [this](QObject* s) { SetY2(s); };
    SpinEditAlfa->OnChange = [this](QObject* s) { ChangeView(s); };
    SpinEditBeta->OnChange = [this](QObject* s) { ChangeView(s); };
    OnCreate = [this](QObject* s) { SetDraw3D(s); };
    designVisible_ = true;
}

void TControl_Panel::NameForAssistiveTechnology()
{
    // The captions beside the fields are their labels; a caption beside two
    // fields names each by its edge of the picture.
    StaticText15->setBuddy(EditX1);
    StaticText16->setBuddy(EditY1);
    StaticText4->setBuddy(SpinEditAlfa);
    StaticText5->setBuddy(SpinEditBeta);
    const struct {
        QWidget* field;
        const char* name;
        const char* description;
    } fields[] = {
        {EditX1, "x = (left)", "World x at the left edge of the picture"},
        {EditX2, "x = (right)", "World x at the right edge of the picture"},
        {EditY1, "y = (lower)", "World y at the bottom edge of the picture"},
        {EditY2, "y = (upper)", "World y at the top edge, derived from the other fields"},
        {SpinEditAlfa, "Horizont. angle", "Horizontal viewing angle in whole degrees"},
        {SpinEditBeta, "Vertical angle", "Elevation of the viewer in whole degrees"},
    };
    for (const auto& f : fields) {
        f.field->setAccessibleName(f.name);
        f.field->setAccessibleDescription(f.description);
    }
    for (tk::TSpinEdit* spin : {SpinEditAlfa, SpinEditBeta}) {
        const QString name = spin->accessibleName();
        spin->Editor()->setAccessibleName(name);
        spin->UpButton()->setAccessibleName(name + " up");
        spin->DownButton()->setAccessibleName(name + " down");
        spin->UpButton()->setToolTip(QString("Up by %1").arg(core::kAngleIncrement));
        spin->DownButton()->setToolTip(QString("Down by %1").arg(core::kAngleIncrement));
    }
    Start_Button->setAccessibleDescription("Reads every input and draws the picture");
    Exit_Button->setAccessibleDescription("Ends the program");
}

void TControl_Panel::SetDraw3D(QObject*)
{
    tk::Application->CreateForm(Draw3D);
    Draw3D->SetCaption("Orthographical Axonometry of Parametric Plane");
    Draw3D->SetClientWidth(core::kPictureWidth);
    Draw3D->SetClientHeight(core::kPictureHeight);
    Draw3D->SetImageSize(core::kPictureWidth, core::kPictureHeight);
    Draw3D->ClearImage(255, 255, 255);
    Draw3D->SetLeft(350);
    Draw3D->SetTop(90);
    Draw3D->SetVisible(true);
}

void TControl_Panel::SetY2(QObject*)
{
    TDraw3D& d = *Draw3D;
    // The window's client size, not the image's: the two differ once the
    // user has resized the view window.
    EditY2->SetText(core::DeriveUpperY(d, Texts(), d.ClientWidth(), d.ClientHeight()));
    EditY2->Show();
}

void TControl_Panel::Exit(QObject*)
{
    Draw3D->Hide();
    tk::Application->Halt(0);
}

void ReadParameters()
{
    const TControl_Panel& panel = *Control_Panel;
    const core::ViewAngles angles = core::ReadInputs(*Draw3D, panel.Texts(), panel.EditY2->Text());
    Alfa = angles.alfa;
    Beta = angles.beta;
    ParametersRead = true;
}

void TControl_Panel::Construction(QObject*)
{
    const RepaintOnError repaint;
    ReadParameters();
    Draw3D->ClearImage(255, 255, 255);
    DrawSurface(Alfa, Beta);
}

void TControl_Panel::ChangeView(QObject* Sender)
{
    // Until "Start" has read the inputs there is no world window and there
    // are no corners to draw with: a turn of an angle then draws what
    // "Start" would draw.
    if (!ParametersRead) {
        Construction(Sender);
        return;
    }
    const RepaintOnError repaint;
    Alfa = Control_Panel->SpinEditAlfa->Value();
    Beta = Control_Panel->SpinEditBeta->Value();
    Draw3D->ClearImage(255, 255, 255);
    DrawSurface(Alfa, Beta);
}

void TControl_Panel::DrawSurface(double Alfa, double Beta)
{
    TDraw3D& d = *Draw3D;
    drawn_ = DrawnView{d.X1, d.X2, d.Y1, {Alfa, Beta}, false, d.Y2};
    core::DrawSurface(d, Alfa, Beta, Options);
    drawn_->complete = true;
    // The drawing derives the upper y afresh; the field read before it may
    // have said otherwise (its design text "1" until a field is left).
    drawn_->y2 = d.Y2;
    d.Image->Repaint();
}

core::Inputs TControl_Panel::Texts() const
{
    core::Inputs texts;
    texts.x1 = EditX1->Text();
    texts.x2 = EditX2->Text();
    texts.y1 = EditY1->Text();
    texts.alfa = SpinEditAlfa->Text();
    texts.beta = SpinEditBeta->Text();
    return texts;
}

void TControl_Panel::SetWorldWindow(const std::string& x1, const std::string& x2, const std::string& y1)
{
    EditX1->SetText(x1);
    EditX2->SetText(x2);
    EditY1->SetText(y1);
    SetY2(EditY1);
}

tk::TSpinEdit* TControl_Panel::SetAngleTexts(const std::string& alfa, const std::string& beta)
{
    tk::TSpinEdit* changed = nullptr;
    for (const auto& [spin, text] : {std::pair{SpinEditAlfa, &alfa}, std::pair{SpinEditBeta, &beta}}) {
        if (spin->Text() == *text)
            continue;
        const tk::TNotifyEvent handler = std::exchange(spin->OnChange, nullptr);
        spin->SetText(*text);
        spin->OnChange = handler;
        changed = spin;
    }
    return changed;
}

void TControl_Panel::SetAngles(int alfa, int beta)
{
    // Both texts first, with their change handlers held back, then one
    // redraw: a turn of both angles is one change of the view.  A text that
    // reads as the value already ("020") is left as it stands.
    tk::TSpinEdit* changed =
        SetAngleTexts(SpinEditAlfa->Value() == alfa ? SpinEditAlfa->Text() : std::to_string(alfa),
                      SpinEditBeta->Value() == beta ? SpinEditBeta->Text() : std::to_string(beta));
    if (changed)
        tk::Application->Fire([this](QObject* s) { ChangeView(s); }, changed);
}

void TControl_Panel::SetInputs(const core::Inputs& inputs)
{
    SetAngleTexts(inputs.alfa, inputs.beta);
    if (inputs.fieldsLeft) {
        SetWorldWindow(inputs.x1, inputs.x2, inputs.y1);
        return;
    }
    EditX1->SetText(inputs.x1);
    EditX2->SetText(inputs.x2);
    EditY1->SetText(inputs.y1);
    EditY2->SetText(std::string(core::kDesignUpperY));
}

void TControl_Panel::SetVisibility(core::Visibility visibility)
{
    if (Options.visibility == visibility)
        return;
    Options.visibility = visibility;
    // A redraw at the angles last drawn, as a change of an angle draws.
    tk::Application->Guard([this] {
        if (!ParametersRead)
            return;
        const RepaintOnError repaint;
        Draw3D->ClearImage(255, 255, 255);
        DrawSurface(Alfa, Beta);
    });
}

void TControl_Panel::PressStart()
{
    tk::Application->Fire([this](QObject* s) { Construction(s); }, Start_Button);
}

bool TControl_Panel::ShowsDrawingOfInputs() const
{
    const TDraw3D& d = *Draw3D;
    return drawn_ && drawn_->complete && drawn_->x1 == d.X1 && drawn_->x2 == d.X2 && drawn_->y1 == d.Y1;
}
