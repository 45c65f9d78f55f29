// The desktop on a real display: until the desktop itself exists, the start-up's stand-in is
// given the platform main window, so that a user sees the program and can close it.
#pragma once

// Wraps the stand-in desktop hooks: creation also opens, titles and shows the main window, the
// event loop keeps serving window messages until the window is closed, and termination closes
// the window layer. Only for runs with a display (not background mode).
void install_display_desktop();
