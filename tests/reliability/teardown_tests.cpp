// The program's end: the forms are destroyed while the view window is shown,
// with everything attached to it that the program attaches.
#include "tests/support/program_fixture.h"

namespace {

// The view window's actions at the program's end.
class ViewerActionsTeardown : public Program {};

// ~QWidget of the view window runs after ~TDraw3D and hides the children;
// the image's Hide event reaches the view's actions, which must not touch
// the already destroyed window then.  Only the sanitizer build sees a fault
// here.
TEST_F(ViewerActionsTeardown, ShownViewWindowWithItsActionsIsDestroyedCleanly)
{
    ClickStart();
    Draw3D->show();
    tk::Application->DestroyForms();
    Control_Panel = nullptr;
    Draw3D = nullptr;
    EXPECT_TRUE(tk::Application->Forms().empty());
    EXPECT_TRUE(errors.empty());
}

} // namespace
