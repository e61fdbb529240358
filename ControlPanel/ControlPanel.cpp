/*
 * Builds the control panel's widgets and carries their events to the panel model and back.
 * CreateDesign makes the widgets and then attaches their handlers; SetDraw3D, hung on OnCreate,
 * makes the view window and the model, and must run before anything that uses Model(). Handlers
 * other than Exit and SetDraw3D go through Handle, which sends typed texts in, runs one model
 * event and shows the result. Alfa, Beta and ParametersRead are copies of the model's state,
 * refreshed by Handle and ReadParameters.
 */
#include "ControlPanel.h"

#include <QApplication>
#include <QToolButton>
#include <QWidget>

#include <utility>

#include "Graph3d_2005/Graph3d.h"
#include "core/panel_model.h"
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
    // The upper y is derived, so it takes no typing: ShowModel writes it and TakeTypedTexts leaves
    // it out.
    EditY2->SetEnabled(false);
    Exit_Button = Button(this, 242, 85, 40, 20, "Exit");
    StaticText4 = Label(this, 7, 33, 93, 20, "Horizont. angle");
    StaticText5 = Label(this, 7, 59, 86, 20, "Vertical angle");
    // Values are set before the change handlers are attached, so building
    // the panel draws nothing.
    SpinEditAlfa = Spin(this, 104, 32, 49, 22, rt::SpinValue(design.alfa, core::kAngleMinimum));
    SpinEditBeta = Spin(this, 104, 56, 49, 22, rt::SpinValue(design.beta, core::kAngleMinimum));

    NameForAssistiveTechnology();

    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain in order. EditY2 is left out because a disabled widget takes no focus.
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
    // Until this fires, model_ is null and Model() has nothing to refer to, so no event may reach
    // Handle earlier.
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
    // Relies on the loop above having named both spin edits. Their inner parts are separate
    // widgets and are named from that, so the up button of SpinEditBeta becomes "Vertical angle
    // up".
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

// CreateForm comes first because it sets Draw3D. SetImageSize installs a new bitmap, so the white
// fill has to follow it, and the model is built last, on a window that is ready to be drawn into.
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
    model_ = std::make_unique<core::PanelModel>(*Draw3D);
}

// Typed texts go in before the event, so that pressing Start uses what the fields show; ShowModel
// follows it, so that texts the event changed reach the widgets. An event that throws skips the
// later steps, leaving the globals as they were.
void TControl_Panel::Handle(const std::function<core::Outcome(core::PanelModel&)>& event)
{
    tk::Application->Guard([&] {
        core::PanelModel& model = Model();
        // The window's client size, not the image's: the two differ once the
        // user has resized the view window.
        model.SetClientSize(Draw3D->ClientWidth(), Draw3D->ClientHeight());
        TakeTypedTexts();
        const core::Outcome outcome = event(model);
        ShowModel();
        // The globals hold the angles as last read, as the drawing read them.
        if (outcome.anglesRead) {
            Alfa = model.Angles().alfa;
            Beta = model.Angles().beta;
        }
        // Repainted before the report shows: the window system answers
        // exposures from the window's own buffer, which keeps the last
        // picture, and a drawing that an error ended leaves the bitmap
        // cleared or half drawn.
        if (outcome.redrawn)
            Draw3D->Image->Repaint();
        if (outcome.beep)
            QApplication::beep();
        if (!outcome.report.empty())
            tk::Application->Report(std::string(outcome.report));
    });
}

void TControl_Panel::TakeTypedTexts()
{
    // A field typed into has no event of its own until it is left.
    core::PanelModel& model = Model();
    // Only fields whose text differs from the model's are sent: if just x1 was edited, Type runs
    // once. The spin edits are absent because ChangeView sends their texts as they change.
    for (const auto& [edit, field] : {std::pair{EditX1, core::Field::X1}, std::pair{EditX2, core::Field::X2},
                                      std::pair{EditY1, core::Field::Y1}})
        if (edit->Text() != model.Text(field))
            (void)model.Type(field, edit->Text());
}

void TControl_Panel::ShowModel()
{
    const core::PanelModel& model = Model();
    // A field that already matches is not rewritten, which leaves its caret and selection alone.
    for (const auto& [edit, field] :
         {std::pair{EditX1, core::Field::X1}, std::pair{EditX2, core::Field::X2},
          std::pair{EditY1, core::Field::Y1}, std::pair{EditY2, core::Field::UpperY}})
        if (edit->Text() != model.Text(field))
            edit->SetText(model.Text(field));
    SetAngleTexts(model.Text(core::Field::Alfa), model.Text(core::Field::Beta));
    ParametersRead = model.ParametersRead();
}

// The sender is ignored: Handle has already passed on the edited x and y texts, so LeaveField
// works from the current three whichever field was left.
void TControl_Panel::SetY2(QObject*)
{
    Handle([](core::PanelModel& m) { return m.LeaveField(); });
}

// Bypasses Handle, so no typed text is taken; Halt then ends the program with exit code 0.
void TControl_Panel::Exit(QObject*)
{
    Draw3D->Hide();
    tk::Application->Halt(0);
}

// Needs Control_Panel set and its model built. There is no Guard here, so an arithmetic error
// reaches the caller; the globals are assigned only after the read returns and then keep their
// earlier values.
void ReadParameters()
{
    Control_Panel->TakeTypedTexts();
    const core::ViewAngles angles = Control_Panel->Model().ReadParameters();
    Alfa = angles.alfa;
    Beta = angles.beta;
    ParametersRead = true;
}

void TControl_Panel::Construction(QObject*)
{
    Handle([](core::PanelModel& m) { return m.Start(); });
}

void TControl_Panel::ChangeView(QObject* Sender)
{
    // The spin edit's text changed: typed, stepped or brought into range.
    tk::TSpinEdit* changed = Sender == SpinEditBeta ? SpinEditBeta : SpinEditAlfa;
    tk::TSpinEdit* other = changed == SpinEditAlfa ? SpinEditBeta : SpinEditAlfa;
    auto fieldOf = [this](tk::TSpinEdit* spin) {
        return spin == SpinEditAlfa ? core::Field::Alfa : core::Field::Beta;
    };
    // The changed angle is typed first. If the model's text for the other one lags behind its
    // widget, that text is typed too, and the second outcome is returned, as it reflects both
    // angles.
    Handle([&](core::PanelModel& m) {
        const core::Outcome outcome = m.Type(fieldOf(changed), changed->Text());
        if (m.Text(fieldOf(other)) == other->Text())
            return outcome;
        return m.Type(fieldOf(other), other->Text());
    });
}

// The parameters hide the globals of the same names, which stay unchanged. If the model throws,
// Repaint is skipped and the window goes on showing the last picture.
void TControl_Panel::DrawSurface(double Alfa, double Beta)
{
    Model().DrawSurface({Alfa, Beta});
    Draw3D->Image->Repaint();
}

// Reads the widgets, not the model, so the result can include typing the model has not received
// yet. The derived upper y is left out.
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

// All three texts are in place before the one SetY2 call, so the upper limit is derived once, from
// the full set.
void TControl_Panel::SetWorldWindow(const std::string& x1, const std::string& x2, const std::string& y1)
{
    EditX1->SetText(x1);
    EditX2->SetText(x2);
    EditY1->SetText(y1);
    SetY2(EditY1);
}

void TControl_Panel::SetAngleTexts(const std::string& alfa, const std::string& beta)
{
    for (const auto& [spin, text] : {std::pair{SpinEditAlfa, &alfa}, std::pair{SpinEditBeta, &beta}}) {
        if (spin->Text() == *text)
            continue;
        // With its handler attached, a changed text would call ChangeView and so enter Handle
        // again in the middle of an event, since ShowModel leads here.
        const tk::TNotifyEvent handler = std::exchange(spin->OnChange, nullptr);
        spin->SetText(*text);
        spin->OnChange = handler;
    }
}

// The spin edits are not written here: the model takes both values in one event, and ShowModel
// then copies its texts to them without setting off ChangeView.
void TControl_Panel::SetAngles(int alfa, int beta)
{
    Handle([=](core::PanelModel& m) { return m.SetAngles(alfa, beta); });
}

void TControl_Panel::SetVisibility(core::Visibility visibility)
{
    Handle([=](core::PanelModel& m) { return m.SetVisibility(visibility); });
}

void TControl_Panel::PressStart() { Construction(Start_Button); }
