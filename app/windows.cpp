/*
 * Creates the control panel, then joins it to Draw3D through a ViewerActions; returns null when
 * memory ran out.
 */
#include "windows.h"

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "toolkit/application.h"
#include "viewer_actions.h"

ViewerActions* StartWindows(tk::TApplication& application)
{
    application.CreateForm(Control_Panel);
    if (application.OutOfMemory())
        return nullptr;
    return new ViewerActions(*Draw3D, *Control_Panel);
}
