// The windows' program block, started by the program's front with the
// front's arguments: the control panel is created first; its creation
// handler creates the view window, which so becomes the main window.
#include <malloc.h>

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
    // Every thread that allocates would otherwise have an arena of its own,
    // each reserving 64 MB of address space: under a limit (ulimit -v) of a
    // few hundred megabytes Qt's threads could not start.  The windows'
    // threads allocate little, and seldom at once.
    mallopt(M_ARENA_MAX, 1);
    // A std::bad_alloc that no one catches ends the process with one line
    // (std::terminate, before any unwinding).
    EndOnOutOfMemory();
    HandleFileSignals();
    if (!EnoughDescriptors(kWindowDescriptors))
        return 1;
    EndOnQtOutOfMemory();
    auto watch = std::make_unique<StartUpWatch>();
    tk::TApplication application(argc, argv);
    watch.reset();
    StartWindows(application);
    const int status = application.Run();
    if (application.OutOfMemory())
        EndOutOfMemory();
    return status;
}
