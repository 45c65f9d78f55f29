// Drawing primitives on windows and bitmaps, the rule tables, the line clipper, window geometry
// and the layer's diagnostics.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "toolkit/platform/gp_types.h"

extern int32_t gp_colorDisplay;

// A rule 0..15 as the pen operation of pens and brushes and as the block-transfer operation;
// any other value gives the copy operation.
int gp_penRop(int rule);
gdi::DWORD gp_copyRop(int rule);
// The device colour of a colour index: its RGB in the active palette, palette-relative.
gdi::COLORREF gp_deviceColor(int index);

void gp_fillWindowRect(gdi::HWND w, int x, int y, int width, int height, int rule, int index);
void gp_fillBitmapRect(gdi::HBITMAP bm, int x, int y, int width, int height, int rule, int index);
void gp_windowPixel(gdi::HWND w, int x, int y, int index);
void gp_bitmapPixel(gdi::HBITMAP bm, int x, int y, int index);
void gp_windowPixelRule(gdi::HWND w, int x, int y, int index, int pen_rop);
void gp_bitmapPixelRule(gdi::HBITMAP bm, int x, int y, int index, int pen_rop);
int gp_windowGetPixel(gdi::HWND w, int x, int y);
int gp_bitmapGetPixel(gdi::HBITMAP bm, int x, int y);
void gp_windowEllipse(gdi::HWND w, PT corner1, PT corner2, int border, int edge_index, int inside_index, int rule,
                      const GpRect* clip);
int gp_clipLine(const GpRect* clip, const GpPoint* from, const GpPoint* to, GpPoint* out_from, GpPoint* out_to);

// Window geometry (1 when a window is given, else 0).
int gp_moveWindowTo(gdi::HWND w, int x, int y);
int gp_resizeWindow(gdi::HWND w, int width, int height);
int gp_placeWindow(gdi::HWND w, int x, int y, int width, int height);
int gp_windowRect(gdi::HWND w, GpRect* out);
int gp_windowBounds(gdi::HWND w, PT* origin, PT* extent);
int gp_setWindowText(gdi::HWND w, const char* text);
int gp_raiseWindowTop(gdi::HWND w);
int gp_lowerWindowBottom(gdi::HWND w);
int gp_showWindow(gdi::HWND w, int flag);
void gp_deleteObject(gdi::HGDIOBJ obj);

int gp_screenBitsPerPixel();
int gp_warningBox(const char* text);
// Formats (at most 1,023 characters) and hands the text to tb_printf as plain text.
void gp_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
