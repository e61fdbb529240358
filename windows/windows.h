#pragma once
// The program's windows as it starts them; the tests start them the same
// way, so that what they drive is the program as shipped.
namespace tk {
class TApplication;
}
class ViewerActions;

// Names the program to the desktop (its menu entry, its icon), creates the
// control panel, whose creation handler creates the view window
// (so the main window), then gives the view window its actions.  Returns
// the actions, owned by the view window; none when memory ran out first.
ViewerActions* StartWindows(tk::TApplication& application);
