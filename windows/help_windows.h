#pragma once
// The view window's help (its mouse, keys and menu) and its about window
// (the version and the licence): small windows of their own, not modal, so
// the view can be tried while the help is open.
class QDialog;
class QWidget;

// Named "help" and "about"; deleted when closed.
QDialog* NewHelpWindow(QWidget* parent);
QDialog* NewAboutWindow(QWidget* parent);
