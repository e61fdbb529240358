#include "render.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "ControlPanel/ControlPanel.h"
#include "Graph3d_2005/Graph3d.h"
#include "picture_file.h"
#include "startup.h"
#include "toolkit/application.h"

int Render(int argc, char** argv, const CommandLine& request)
{
    if (!MemoryAvailable(kRenderMemory))
        EndOutOfMemory();
    // No display is needed: the windows live on Qt's minimal platform, which
    // has no fonts either (fontconfig, short of memory, prints errors of its
    // own and crashes).  Qt's notes about that platform are not for the user
    // of a command.
    setenv("QT_QPA_PLATFORM", "minimal", 1);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << message.toStdString() << '\n';
    });
    auto watch = std::make_unique<StartUpWatch>(StartUpWatch::Mode::Render);
    tk::TApplication application(argc, argv);
    watch.reset();
    std::string error;
    application.SetErrorReporter([&error](const std::string&, const std::string& text) { error = text; });
    application.CreateForm(Control_Panel);
    // A handler stopped short at a failed allocation: nothing further is sound.
    if (application.OutOfMemory())
        EndOutOfMemory();
    // No one sees these windows, so they are not painted: Qt's image drawing
    // hands work to helper threads and, short of memory for a thread, waits
    // for it for ever.
    Draw3D->setUpdatesEnabled(false);
    Control_Panel->setUpdatesEnabled(false);

    TControl_Panel& panel = *Control_Panel;
    if (request.x1)
        panel.EditX1->SetText(*request.x1);
    if (request.x2)
        panel.EditX2->SetText(*request.x2);
    if (request.y1)
        panel.EditY1->SetText(*request.y1);
    // Leaving the last field typed into derives the upper limit.
    if (request.x1 || request.x2 || request.y1)
        application.Fire([&panel](QObject* s) { panel.SetY2(s); }, panel.EditY1);
    // A spin edit redraws at every change of its text, as it does for a user.
    if (request.alfa)
        panel.SpinEditAlfa->SetText(*request.alfa);
    if (request.beta)
        panel.SpinEditBeta->SetText(*request.beta);

    // The picture is what "Start" makes of these inputs.
    error.clear();
    application.Fire([&panel](QObject* s) { panel.Construction(s); }, panel.Start_Button);
    if (application.OutOfMemory())
        EndOutOfMemory();
    if (!error.empty()) {
        std::cerr << error << '\n';
        return 1;
    }
    const tk::TBitmap& bitmap = Draw3D->Image->Picture().Bitmap();
    const std::string failure = request.file == "-" ? StreamPicture(bitmap, STDOUT_FILENO, "standard output")
                                                    : SavePicture(bitmap, request.file);
    if (!failure.empty()) {
        std::cerr << "palvoran: " << failure << '\n';
        return 1;
    }
    return 0;
}
