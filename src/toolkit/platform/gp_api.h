// The window API front: the entry points through which the screen display, the layers and the
// cursors reach a window record. Each takes the record first (a null record does nothing and
// answers 0), checks it, clips to the client area where it draws, and hands the work to the
// drawing, image, text and font primitives.
//
// Rectangles are x, y, width, height of 16 bits each; points and sizes x then y (or width then
// height). Rules are the sixteen drawing rules 0..15, colours are colour indexes.
#pragma once
#include <cstdint>

#include "platform/win/window.h"
#include "toolkit/platform/gp_text.h"
#include "toolkit/platform/gp_types.h"

struct windowId;
struct mp_pixmap;

// The platform cursor record: the system cursor it was made into.
struct gpCursor {
  win::HCURSOR cursor;
};

// The built-in printer description.
struct gpPrinter {
  int32_t kind;
  const char* name;
  const char* label;
};
constexpr int32_t kGpLinePrinterKind = 8;

// Geometry and naming.
int gp_setWindowLong(windowId* rec, int index, intptr_t value);
int gp_moveWindow(windowId* rec, const GpPoint* origin);
int gp_sizeWindow(windowId* rec, const GpPoint* extent);
int gp_setWindowPosition(windowId* rec, int x, int y, int width, int height);
int gp_raiseWindow(windowId* rec);
int gp_lowerWindow(windowId* rec);
int gp_setTitle(windowId* rec, const char* text);
// The window's title into out (at most max - 1 characters); its length, 0 without a window.
int gp_title(windowId* rec, char* out, int max);
// The name and picture (width x height pixels of 0xAARRGGBB, rows from the top) the window
// system shows for the window while it is minimised.
int gp_setIcon(windowId* rec, const char* name, int width, int height, const uint32_t* argb);
int gp_windowSize(windowId* rec, GpRect* out, int* out_colors);
int gp_displayBounds(windowId* rec, PT* out_origin, PT* out_extent);
PT gp_defaultOrigin();
PT gp_defaultExtent();
int gp_moveFromUser(windowId* rec);
int gp_sizeFromUser(windowId* rec);

// The pointer: the window's cursor and the counted switch-off.
int gp_setWindowCursor(windowId* rec, const gpCursor* cursor);
int gp_cursorOff(windowId* rec);
int gp_cursorOn(windowId* rec);
// A process-wide count: lock answers the new count; unlock answers 0 when it brought the count
// to 0, else -1 (also when it was 0 already).
int gp_lockDisplay(windowId* rec);
int gp_unlockDisplay(windowId* rec);

// The rectangle cut to the client area: 0 with the cut rectangle, -1 when nothing is left.
int gp_clipToWindow(windowId* rec, const GpRect* r, GpRect* out);

// Drawing (the rectangle or clip rectangle is first cut to the client area).
int gp_fillRect(windowId* rec, const GpRect* r, int index, int rule);
// pattern offset: where a tile's top-left corner falls; null rectangle: the whole client area.
int gp_fillPattern(windowId* rec, mp_pixmap* pattern, const GpRect* r, const GpPoint* offset, int rule);
int gp_copyArea(windowId* rec, const GpRect* src, const GpPoint* dst, int rule);
// The window rectangle into the pixmap (a new one of the rectangle's size when null) at the
// destination point; null when there is nothing to copy into.
mp_pixmap* gp_readImage(windowId* rec, const GpRect* r, mp_pixmap* pm, const GpPoint* dst);
// The rectangle as 8-bit rows (each padded to 4 bytes) into out; -1 when nothing was read.
int gp_screenToMemory(windowId* rec, const GpRect* r, uint8_t* out);
int gp_drawImage(windowId* rec, const GpRect* r, int rule, mp_pixmap* pm, const void* mask, const GpPoint* src);
int gp_drawLine(windowId* rec, const GpPoint* from, const GpPoint* to, const GpRect* clip, int index, int rule);
int gp_drawEllipse(windowId* rec, const GpPoint* corner1, const GpPoint* corner2, int border, int edge_index,
                   int inside_index, int rule, const GpRect* clip);
int gp_drawPoint(windowId* rec, const GpPoint* p, int index, int rule);

// Text in a font record at a point (top left of the first line; null: 0, 0), wide when it starts
// with a byte-order mark; a background of 0xFFFF leaves the background as it is. 0, or -1 with no
// font or nothing of the clip rectangle on the window.
int gp_textwrite(windowId* rec, const GpPoint* point, const char* text, int length, GpFontRecord* font, int fg,
                 int bg, const GpRect* clip, int rule);
// The shared font record of a font text, or null.
GpFontRecord* gp_loadfont(const char* name);

// Device event sources of the multiplexer on and off.
int gp_enableDevEvents(intptr_t device);
int gp_disableDevEvents(intptr_t device);

// The one built-in printer and a new copy (dm_free) of its queue name. 0.
int gp_defaultPrinter(const gpPrinter** out_printer, char** out_queue);
