// The desktop on a real display: until the desktop itself exists, the start-up's stand-in is
// given the platform main window with a root layer, so that a user sees the program and can
// close it.
#pragma once

// Wraps the stand-in desktop hooks: creation also starts the toolkit and opens, titles and shows
// the main window with its root layer; the event loop is the root layer's, which serves remote
// control and exit requests between events and asks before the program ends; termination frees
// the root and closes the window layer. Without a window (background mode) the stand-in's loop
// runs as before.
void install_display_desktop();
