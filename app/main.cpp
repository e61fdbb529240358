// The program block: the control panel is created first; its creation
// handler creates the view window, which so becomes the main window.
#include "ControlPanel/ControlPanel.h"
#include "toolkit/application.h"

int main(int argc, char** argv)
{
    tk::TApplication application(argc, argv);
    application.CreateForm(Control_Panel);
    return application.Run();
}
