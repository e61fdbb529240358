#include "windows/windows.h"

#include <QApplication>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "toolkit/application.h"
#include "windows/desktop_identity.h"
#include "windows/viewer_actions.h"

ViewerActions* StartWindows(tk::TApplication& application)
{
    // Before the first window: the window manager matches windows to the
    // menu entry as they appear.
    SetDesktopIdentity(*qApp);
    application.CreateForm(Control_Panel);
    if (application.OutOfMemory())
        return nullptr;
    return new ViewerActions(*Draw3D, *Control_Panel);
}
