// The program's desktop behind the start-up's desktop hooks: on a real display with the platform
// main window, elsewhere without a window.
#pragma once

// Wraps the stand-in desktop hooks: creation also starts the toolkit and, on screen, opens, titles
// and shows the main window with its root layer; the event loop is the root layer's, which serves
// remote control and exit requests between events and asks before the program ends; termination
// frees the root and closes the window layer. Off screen (background mode, or no display) the
// desktop is made without a window and its loop serves remote control while an application is
// open or remote control is on.
void install_display_desktop(bool onScreen);
