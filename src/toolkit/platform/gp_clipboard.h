// Copying part of the main window to the clipboard.
#pragma once

// Copies the region (x, y, width, height) of the main window's client area, width and height
// cut to the client size, to the clipboard as a bitmap with a copy of the current palette.
// Nonzero on success; 0 without a main window or when the clipboard cannot be opened or emptied.
int gp_copyToClipboard(int x, int y, int width, int height);
