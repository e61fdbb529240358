#pragma once
// The control panel: the inputs of the picture, the derived upper y limit,
// and the drawing commands behind "Start" and a change of an angle.
#include <optional>
#include <string>

#include "core/inputs.h"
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

    // Builds and draws the whole picture for the two angles (degrees) into
    // the view window, with its world window and the corners as they stand.
    void DrawSurface(double Alfa, double Beta);

    // How the panel draws (the benchmarks choose the path).
    core::DrawingOptions Options;

    // The texts of the inputs as they stand.
    core::Inputs Texts() const;

    // Ways for other parts of the program to steer the view as a user would.
    // Types the three texts into the x and y fields and leaves one, which
    // derives the upper limit (SetY2); draws nothing.  Throws as SetY2 does.
    void SetWorldWindow(const std::string& x1, const std::string& x2, const std::string& y1);
    // Shows the angles in the spin edits whose value they change and then
    // redraws once, as a change of an angle does; an error is reported.
    void SetAngles(int alfa, int beta);
    // Types every text of `inputs` into its field or spin edit and draws
    // nothing: the x and y fields left as SetWorldWindow leaves them when
    // fieldsLeft, else the upper limit's design text shown.  Throws as SetY2
    // does.
    void SetInputs(const core::Inputs& inputs);
    // Presses "Start"; an error is reported.
    void PressStart();
    // Chooses what the drawing shows of what the surface hides, and redraws
    // the picture shown at its angles (nothing before the first "Start");
    // an error is reported.
    void SetVisibility(core::Visibility visibility);

    // The inputs the picture shown was drawn from, kept by every drawing.
    struct DrawnView {
        double x1 = 0;
        double x2 = 0;
        double y1 = 0;
        core::ViewAngles angles;
        // Whether the drawing ended without an error.
        bool complete = false;
        double y2 = 0;
    };
    // None before the first drawing.
    const std::optional<DrawnView>& LastDrawn() const { return drawn_; }
    // Whether the picture shown is the whole drawing of the inputs as they
    // were last read: drawn to its end, and no field left since with other
    // values.
    bool ShowsDrawingOfInputs() const;

protected:
    void CreateDesign() override;

private:
    // Sets the spin edits' texts with their change handlers held back;
    // returns the last one changed, or none.
    tk::TSpinEdit* SetAngleTexts(const std::string& alfa, const std::string& beta);
    // Names, descriptions and labels that a screen reader reads.
    void NameForAssistiveTechnology();

    std::optional<DrawnView> drawn_;
};

// Reads every input of the panel into the view window and the globals below,
// then sets the corner points.
void ReadParameters();

extern TControl_Panel* Control_Panel;
// The viewing angles in degrees, as last read from the spin edits.
extern double Alfa;
extern double Beta;
// Whether "Start" has read the inputs and set the corners yet.
extern bool ParametersRead;
