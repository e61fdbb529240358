#pragma once
// The control panel: the inputs of the picture, the derived upper y limit,
// and the drawing commands behind "Start" and a change of an angle.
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

protected:
    void CreateDesign() override;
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
