// Copying part of the main window to the clipboard as a bitmap with the current palette.
#pragma once

// Nonzero when the bitmap was put on the clipboard; width and height are cut to the client size.
int gp_copyToClipboard(int x, int y, int width, int height);
