// The program block: the control panel is created first; its creation
// handler creates the view window, which so becomes the main window.
#include <iostream>
#include <memory>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "command_line.h"
#include "render.h"
#include "startup.h"
#include "toolkit/application.h"
#include "windows.h"

int main(int argc, char** argv)
{
    // A std::bad_alloc that no one catches ends the process with one line
    // (std::terminate, before any unwinding).
    EndOnOutOfMemory();
    const CommandLine command = ParseCommandLine(argc, argv);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::cout << kUsage << '\n';
        return 0;
    case CommandLine::Action::Version:
        std::cout << kVersion << '\n';
        return 0;
    case CommandLine::Action::Usage:
        std::cerr << "palvoran: " << command.problem << '\n' << kUsage << '\n';
        return 2;
    case CommandLine::Action::Render:
        if (!EnoughDescriptors(kRenderDescriptors))
            return 1;
        return Render(argc, argv, command);
    case CommandLine::Action::Windows:
        break;
    }

    if (!EnoughDescriptors(kWindowDescriptors))
        return 1;
    auto watch = std::make_unique<StartUpWatch>(StartUpWatch::Mode::Windows);
    tk::TApplication application(argc, argv);
    watch.reset();
    StartWindows(application);
    const int status = application.Run();
    if (application.OutOfMemory())
        EndOutOfMemory();
    return status;
}
