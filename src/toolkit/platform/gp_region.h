// Services for layers that own a child window: the window's region (the exact set of its visible
// rectangles, so that covered parts are neither painted nor take the pointer), its background
// filled through that region, snapshots of the window, a quiet show and hide, the layer value a
// child window carries, pixmaps from graphics-kernel devices and system cursors from bit planes.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/win/window.h"
#include "toolkit/platform/gp_types.h"

struct windowId;
struct mp_pixmap;

// Regions: rectangles (right and bottom exclusive) and their union into a (b is unchanged).
gdi::HRGN gp_createRectRegion(int left, int top, int right, int bottom);
int gp_unionRegion(gdi::HRGN a, gdi::HRGN b);

// The window's region becomes its whole client rectangle, without redraw: 1 when set, else 0.
int gp_resetWindowRegion(gdi::HWND w);
// 1 when the region became the window's (it is the window's from then on); 0 when the window or
// region is missing, the window already has an equal region, or it was not accepted: the region
// then stays with the caller, who deletes it.
int gp_setWindowRegion(gdi::HWND w, gdi::HRGN rgn);
// Fills the window's region (its client area when it has none) with a plain colour, components
// 0..255.
void gp_fillWindowBackground(gdi::HWND w, int red, int green, int blue);
// The client area copied into a new bitmap the caller owns; with print colours black and white
// are exchanged and the frame colour (index 14) takes its print colour. None without a window.
gdi::HBITMAP gp_copyWindowImage(gdi::HWND w, int print_colors);
// The window's client rectangle from (x, y), width by height, copied into a new bitmap of the
// display's format the caller owns; none when it could not be made.
gdi::HBITMAP gp_copyWindowRect(gdi::HWND w, int x, int y, int width, int height);
// The source context's image from (0, 0) to (x, y) of the destination, the size of the
// destination's window extent, plain copy. Nonzero on success.
int gp_blitToDC(gdi::HDC dst, gdi::HDC src, int x, int y);
// Shows (flag set) or hides the window without moving, sizing, restacking or redrawing. 0.
int gp_showWindowQuietly(gdi::HWND w, int flag);
gdi::HDC gp_getDC(gdi::HWND w);
int gp_releaseDC(gdi::HWND w, gdi::HDC dc);
// The value a child layer stored at index 20 of its window (gp_setWindowLong), or 0.
intptr_t gp_windowLayerValue(const windowId* rec);

// A new pixmap over a copy of a graphics-kernel memory device's surface, or none when the device
// has no surface. The copy is the kernel's: it installs the hook that makes it.
using GpSurfaceCopy = gdi::HBITMAP (*)(int device);
void gp_setSurfaceCopyHook(GpSurfaceCopy copy);
mp_pixmap* gp_pixmapOfDevice(int device);

// A system cursor from AND and XOR planes of width / 8 bytes a row; a size other than the
// system's cursor size is placed in the top-left corner of a transparent cursor of that size.
win::HCURSOR gp_cursorFromBits(const void* instance, int hot_x, int hot_y, int height, int width,
                               const uint8_t* and_plane, const uint8_t* xor_plane);
int gp_destroySystemCursor(win::HCURSOR c);
