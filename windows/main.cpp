// The windows' program block, started by the program's front with the
// front's arguments: the control panel is created first; its creation
// handler creates the view window, which so becomes the main window.
#include <memory>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "front/startup.h"
#include "pictures/file_signals.h"
#include "toolkit/application.h"
#include "windows/startup_watch.h"
#include "windows/windows.h"

int main(int argc, char** argv)
{
    // A std::bad_alloc that no one catches ends the process with one line
    // (std::terminate, before any unwinding).
    EndOnOutOfMemory();
    HandleFileSignals();
    if (!EnoughDescriptors(kWindowDescriptors))
        return 1;
    auto watch = std::make_unique<StartUpWatch>();
    tk::TApplication application(argc, argv);
    watch.reset();
    StartWindows(application);
    const int status = application.Run();
    if (application.OutOfMemory())
        EndOutOfMemory();
    return status;
}
