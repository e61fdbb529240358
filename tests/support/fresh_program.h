#pragma once
// Starts the program afresh inside a test process: no forms, the modules'
// globals as they are when the program starts, then the windows started as
// the program starts them (the view window's actions included).
#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "core/surface.h"
#include "toolkit/application.h"
#include "windows/windows.h"

// Returns the view window's actions.
inline ViewerActions* StartProgramAfresh()
{
    tk::Application->DestroyForms();
    Control_Panel = nullptr;
    Draw3D = nullptr;
    Alfa = 0;
    Beta = 0;
    ParametersRead = false;
    P00 = P10 = P11 = P01 = {};
    return StartWindows(*tk::Application);
}
