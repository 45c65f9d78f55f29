// Drawing straight onto a window, outside the paint cycle: the drawing context is kept while
// drawing nests, and the pointer is hidden at the outermost level.
#pragma once
#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

struct windowId;

// The window's drawing context; null when there is no window.
gdi::HDC gp_beginWindowDrawing(windowId* w);
// Releases the context at the outermost level and shows the pointer again.
void gp_endWindowDrawing(windowId* w, gdi::HDC dc);
// How deeply drawing nests now (the pointer is hidden while it is above 0).
int gp_windowDrawingDepth();
// A one-pixel line from a to b, both ends included, clipped to the rectangle, with a rule (6
// exclusive-or) and a colour index.
void gp_drawClippedLine(gdi::HDC dc, const GpRect* clip, PT a, PT b, int rule, int index);
