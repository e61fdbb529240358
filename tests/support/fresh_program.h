#pragma once
// Starts the program afresh inside a test process: no forms, the modules'
// globals as they are when the program starts, then the control panel
// created as the program block creates it (and with it the view window).
#include "ControlPanel/ControlPanel.h"
#include "core/surface.h"
#include "Graph3d_2005/Graph3d.h"
#include "toolkit/application.h"

inline void StartProgramAfresh()
{
    tk::Application->DestroyForms();
    Control_Panel = nullptr;
    Draw3D = nullptr;
    Alfa = 0;
    Beta = 0;
    ParametersRead = false;
    P00 = P10 = P11 = P01 = {};
    tk::Application->CreateForm(Control_Panel);
}
