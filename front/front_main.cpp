// The program's front: the command line, --render and the picture files,
// on the drawing core alone.  The windows are another program, started in
// this process only when they are asked for, so nothing else loads Qt.
#include <iostream>
#include <new>

#include "front/command_line.h"
#include "front/render.h"
#include "front/startup.h"
#include "front/turntable.h"
#include "front/windows_launch.h"
#include "pictures/file_signals.h"

int main(int argc, char** argv)
{
    EndOnOutOfMemory();
    HandleFileSignals();
    const CommandLine command = ParseCommandLine(argc, argv);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::cout << HelpText();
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
        try {
            return Render(command);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        }
    case CommandLine::Action::Turntable:
        if (!EnoughDescriptors(kRenderDescriptors))
            return 1;
        try {
            return Turntable(command);
        } catch (const std::bad_alloc&) {
            EndOutOfMemory();
        }
    case CommandLine::Action::Windows:
        break;
    }
    return ExecWindowsProgram(argv);
}
