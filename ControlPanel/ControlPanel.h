#pragma once
// The control panel's window: its widgets, bound to the panel model that
// holds the inputs' rules, and the handlers that the widgets' events fire.
#include <functional>
#include <memory>
#include <string>

#include "core/panel_model.h"
#include "toolkit/controls.h"
#include "toolkit/forms.h"
#include "toolkit/spinedit.h"

class TControl_Panel : public tk::TForm {
    Q_OBJECT
public:
    TControl_Panel();

    tk::TButton* Start_Button = nullptr;
    tk::TStaticText* StaticText10 = nullptr;
    tk::TStaticText* StaticText14 = nullptr;
    tk::TStaticText* StaticText15 = nullptr;
    tk::TStaticText* StaticText16 = nullptr;
    tk::TEdit* EditX1 = nullptr;
    tk::TEdit* EditX2 = nullptr;
    tk::TEdit* EditY1 = nullptr;
    tk::TEdit* EditY2 = nullptr;
    tk::TButton* Exit_Button = nullptr;
    tk::TStaticText* StaticText4 = nullptr;
    tk::TStaticText* StaticText5 = nullptr;
    tk::TSpinEdit* SpinEditAlfa = nullptr;
    tk::TSpinEdit* SpinEditBeta = nullptr;

    // Handlers.
    void Construction(QObject* Sender);
    void Exit(QObject* Sender);
    void SetY2(QObject* Sender);
    void SetDraw3D(QObject* Sender);
    void ChangeView(QObject* Sender);

    // Draws the whole picture afresh for the two angles (degrees) into the
    // view window, with its world window and the corners as they stand.
    // Throws the arithmetic errors.
    void DrawSurface(double Alfa, double Beta);

    // The rules behind the panel and the view; the widgets show its texts.
    core::PanelModel& Model() { return *model_; }

    // Hands the model an event (a function of the model returning its
    // outcome), after the texts typed into the x and y fields since the last
    // one, and shows what it returns: the texts, the picture, a beep, the
    // report.  Inside the error boundary.
    void Handle(const std::function<core::Outcome(core::PanelModel&)>& event);

    // Hands the model the texts typed into the x and y fields since the
    // last event (a field typed into has no event until it is left).
    void TakeTypedTexts();

    // The texts of the inputs as the widgets show them.
    core::Inputs Texts() const;

    // Ways for other parts of the program to steer the view as a user would.
    // Types the three texts into the x and y fields and leaves one, which
    // derives the upper limit (SetY2); draws nothing.
    void SetWorldWindow(const std::string& x1, const std::string& x2, const std::string& y1);
    // Sets both angles to these values, then one redraw.
    void SetAngles(int alfa, int beta);
    // Presses "Start".
    void PressStart();
    // Chooses what the drawing shows of what the surface hides; once the
    // inputs have been read, redraws at the angles last read.
    void SetVisibility(core::Visibility visibility);

protected:
    void CreateDesign() override;

private:
    // Sets the spin edits' texts with their change handlers held back.
    void SetAngleTexts(const std::string& alfa, const std::string& beta);
    // The model's texts into the widgets, whether it read the inputs into
    // ParametersRead.
    void ShowModel();
    // Names, descriptions and labels that a screen reader reads.
    void NameForAssistiveTechnology();

    std::unique_ptr<core::PanelModel> model_;
};

// Reads every input of the panel into the view window and the globals below,
// then sets the corner points.  Throws the arithmetic errors.
void ReadParameters();

extern TControl_Panel* Control_Panel;
// The viewing angles in degrees, as last read from the spin edits.
extern double Alfa;
extern double Beta;
// Whether "Start" has read the inputs and set the corners yet.
extern bool ParametersRead;
