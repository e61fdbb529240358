#pragma once
// What the windows tell the desktop about the program: the name of its menu
// entry, by which a window manager matches the windows to the entry (and
// Wayland's application id), and the window icon.
class QGuiApplication;

// The reverse-DNS name of the menu entry, without ".desktop".
extern const char* const kDesktopFileName;

void SetDesktopIdentity(QGuiApplication& application);
